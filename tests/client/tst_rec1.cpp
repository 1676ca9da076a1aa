// Request records, the decoding of REC1 blocks into a reading, and the client's road for a
// decoded block: the log, then the feed.

#include "Common.h"
#include "Dialogs.h"
#include "ReadingFeed.h"
#include "Rec1.h"
#include "Rec1Builder.h"
#include "Rec1Decode.h"
#include "TextFormat.h"

#include "Memo.h"
#include <QtTest>

#include <cmath>

namespace {

bool Near(Extended a, Extended b) {
    return std::fabs(a - b) <= 1e-15L * std::max<Extended>(1, std::fabs(b));
}

} // namespace

class TestRec1 : public QObject {
    Q_OBJECT
    ScriptedDialogs Dialogs; // nothing here may open a real dialog
    // The client's buffer and the reading decoded from it.
    TRec1Block Rec1Buffer{};
    TReading Reading;

    // A block with the given stamp field bytes and value texts, put into the buffer.
    void FillBlock(const QByteArray& stamp, const QList<QByteArray>& values) {
        SetRec1Buffer(Rec1Buffer, Rec1Block(stamp, values));
    }

private slots:
    void init() {
        Rec1Buffer.fill(0);
        Reading = TReading{};
        ResetDecimalSeparator();
    }
    void cleanup() { ResetDecimalSeparator(); }

    void buildRequestKnownIndex() {
        TRequest r;
        QVERIFY(BuildRequest(0, r, Rec1Buffer));
        QCOMPARE(r.Command, QString("GET"));
        QCOMPARE(r.Resource, QString("REC1"));
        QCOMPARE(r.Buffer, Rec1Buffer.data());
        QCOMPARE(r.BufferSize, 287);
        QVERIFY(r.Reply.isEmpty());
    }

    void buildRequestUnknownIndex_data() {
        QTest::addColumn<int>("index");
        QTest::newRow("one") << 1;
        QTest::newRow("minus one") << -1;
        QTest::newRow("large") << 1000;
    }
    void buildRequestUnknownIndex() {
        QFETCH(int, index);
        std::uint8_t other[4] = {};
        TRequest r{"PUT", "X", "YES", other, 4};
        QVERIFY(!BuildRequest(index, r, Rec1Buffer));
        QVERIFY(r.Command.isEmpty());
        QVERIFY(r.Resource.isEmpty());
        QVERIFY(r.Reply.isEmpty());
        QVERIFY(r.Buffer == nullptr);
        QCOMPARE(r.BufferSize, 0);
    }

    void fieldTextStopsAtNulAndAfter23() {
        std::uint8_t bytes[30];
        std::memset(bytes, 'A', sizeof bytes);
        QCOMPARE(FieldText(bytes), QString(23, 'A'));
        bytes[5] = 0;
        QCOMPARE(FieldText(bytes), QString("AAAAA"));
        bytes[0] = 0;
        QCOMPARE(FieldText(bytes), QString());
    }

    void decodeStamp_data() {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("stamp");
        QTest::newRow("8 chars and NUL") << QByteArray("12:34:56\0XY", 11) << "12:34:56";
        QTest::newRow("11 chars, no NUL") << QByteArray("ABCDEFGHIJK") << "ABCDEFGH";
        QTest::newRow("starts with NUL") << QByteArray("\0BCDEFGHIJK", 11) << "";
        QTest::newRow("short") << QByteArray("T7") << "T7";
        QTest::newRow("Windows-1251") << QByteArray("\xd2\xe5\xf1\xf2-1") << "Тест-1";
    }
    void decodeStamp() {
        QFETCH(QByteArray, field);
        QFETCH(QString, stamp);
        FillBlock(field, {"1"});
        TMemo memo;
        TReadingFeed feed;
        DecodeRec1(Rec1Buffer, Reading, &memo, feed);
        QCOMPARE(Reading.Stamp, stamp);
        QCOMPARE(MemoLines(&memo).value(0), stamp);
        QVERIFY(Near(Reading.Values[chVibrometer0], 1));
    }

    // A line break inside the stamp must not split its log line: the log of a decode keeps
    // its 13 lines, and the reading keeps the stamp as it came.
    void stampWithLineBreaks_data() {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("logged");
        const QChar mark(QChar::ReplacementCharacter);
        QTest::newRow("CR") << QByteArray("12:00\r01") << QString("12:00") + mark + "01";
        QTest::newRow("LF") << QByteArray("\n2:00:01") << mark + QString("2:00:01");
        QTest::newRow("CR LF") << QByteArray("12\r\n00:01") << QString("12") + mark + mark + "00:0";
    }
    void stampWithLineBreaks() {
        QFETCH(QByteArray, field);
        QFETCH(QString, logged);
        FillBlock(field, {"1", "2"});
        TMemo memo;
        TReadingFeed feed;
        DecodeRec1(Rec1Buffer, Reading, &memo, feed);
        QCOMPARE(Reading.Stamp, QString::fromLatin1(field.left(8)));
        const QStringList lines = MemoLines(&memo);
        QCOMPARE(lines.size(), 13);
        QCOMPARE(lines[0], logged);
        QCOMPARE(lines[1], QString("1"));
        QCOMPARE(lines[2], QString("2"));
    }

    // Every kind of line break the memo knows is shown as a mark inside its line.
    void memoLineKeepsItsBreaksInside() {
        TMemo memo;
        const QString text = QString("a\rb\nc") + QChar(0x2028) + "d" + QChar(0x2029) + "e";
        MemoAddLines(&memo, {text, "next"});
        MemoAdd(&memo, "x\ny");
        const QString mark(QChar::ReplacementCharacter);
        QCOMPARE(MemoLines(&memo),
                 (QStringList{"a" + mark + "b" + mark + "c" + mark + "d" + mark + "e", "next",
                              "x" + mark + "y"}));
    }

    void decodeValue_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<double>("value");
        QTest::newRow("negative, first field")
            << int(chVibrometer0) << QByteArray("-12.5") << -12.5;
        QTest::newRow("exponent") << int(chVibrometer3) << QByteArray("1.5E2") << 150.0;
        QTest::newRow("comma does not convert") << int(chVibrometer4) << QByteArray("12,5") << 0.0;
        QTest::newRow("all NUL") << int(chSpeed) << QByteArray() << 0.0;
        QTest::newRow("garbage") << int(chAltitude) << QByteArray("\x01\xff#") << 0.0;
        QTest::newRow("23 digits, last field")
            << int(chFlightTime) << QByteArray("12345678901234567890123")
            << 1.2345678901234567890123e22;
        QTest::newRow("23 digits, middle field")
            << int(chVibrometer5) << QByteArray("00000000000000000000042") << 42.0;
    }
    void decodeValue() {
        QFETCH(int, index);
        QFETCH(QByteArray, field);
        QFETCH(double, value);
        QList<QByteArray> values(Rec1ValueCount);
        values[index] = field;
        // A 23-byte field has no NUL; its neighbours must neither bleed in nor be touched.
        if (index + 1 < Rec1ValueCount)
            values[index + 1] = "7";
        FillBlock("S", values);
        Reading = ReadingFromRec1(Rec1Buffer);
        QVERIFY2(Near(Reading.Values[index], Extended(value)),
                 qPrintable(QString::number(double(Reading.Values[index]), 'g', 17)));
        for (int i = 0; i < Rec1ValueCount; ++i) {
            if (i == index)
                continue;
            QCOMPARE(double(Reading.Values[i]), i == index + 1 ? 7.0 : 0.0);
        }
    }

    void decodeClearsReadingFirst() {
        TReadingFeed feed;
        FillBlock("FULL", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"});
        DecodeRec1(Rec1Buffer, Reading, nullptr, feed);
        QVERIFY(Near(Reading.Values[chFlightTime], 12));
        FillBlock(QByteArray(), {});
        DecodeRec1(Rec1Buffer, Reading, nullptr, feed);
        QVERIFY(Reading.Stamp.isEmpty());
        for (int i = 0; i < Rec1ValueCount; ++i)
            QCOMPARE(double(Reading.Values[i]), 0.0);
    }

    void logLines_data() {
        QTest::addColumn<QChar>("separator");
        QTest::newRow("comma") << QChar(',');
        QTest::newRow("point") << QChar('.');
    }
    void logLines() {
        QFETCH(QChar, separator);
        SetDecimalSeparator(separator);
        FillBlock("10:20:30", {"-12.5", "1.5E2", "0.001", "", "12,5", "3", "1e-7", "2.25", "100000",
                               "-0.5", "7", "8.125"});
        TMemo memo;
        MemoAdd(&memo, "old line");
        TReadingFeed feed;
        DecodeRec1(Rec1Buffer, Reading, &memo, feed);
        const QString s(separator);
        const QStringList expected{"10:20:30",
                                   "-12" + s + "5",
                                   "150",
                                   "0" + s + "001",
                                   "0",
                                   "0",
                                   "3",
                                   "1E-7",
                                   "2" + s + "25",
                                   "100000",
                                   "-0" + s + "5",
                                   "7",
                                   "8" + s + "125"};
        QCOMPARE(MemoLines(&memo), expected);
    }

    void consoleToldAfterDecode() {
        int calls = 0;
        Extended seen = 0;
        TReadingFeed feed;
        feed.Subscribe([&](const TReading& reading) {
            ++calls;
            seen = reading.Values[chVibrometer2];
        });
        FillBlock("S", {"1", "2", "33.5"});
        DecodeRec1(Rec1Buffer, Reading, nullptr, feed);
        QCOMPARE(calls, 1);
        QVERIFY(Near(seen, 33.5));
    }

    void dispatchRoutes_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("resource");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("GET REC1") << "GET"
                                  << "REC1" << true;
        QTest::newRow("get rec1") << "get"
                                  << "rec1" << true;
        QTest::newRow("Get Rec1") << "Get"
                                  << "Rec1" << true;
        QTest::newRow("PUT REC1") << "PUT"
                                  << "REC1" << false;
        QTest::newRow("GET REC2") << "GET"
                                  << "REC2" << false;
        QTest::newRow("padded") << " GET"
                                << "REC1 " << false;
    }
    void dispatchRoutes() {
        QFETCH(QString, command);
        QFETCH(QString, resource);
        QFETCH(bool, decodes);
        Reading.Stamp = "before";
        FillBlock("after", {"5"});
        int calls = 0;
        TReadingFeed feed;
        feed.Subscribe([&](const TReading&) { ++calls; });
        TMemo memo;
        MemoAdd(&memo, "kept");
        TRequest r{command, resource, "YES", Rec1Buffer.data(), 287};
        DispatchResult(r, Rec1Buffer, Reading, &memo, feed);
        QCOMPARE(Reading.Stamp, QString(decodes ? "after" : "before"));
        QCOMPARE(calls, decodes ? 1 : 0);
        QCOMPARE(MemoLines(&memo).size(), decodes ? 13 : 1);
    }

    void memoKeepsEmptyLines() {
        TMemo memo;
        MemoClear(&memo);
        QVERIFY(MemoLines(&memo).isEmpty());
        MemoAdd(&memo, QString());
        MemoAdd(&memo, QString(80, '-'));
        QCOMPARE(MemoLines(&memo), (QStringList{QString(), QString(80, '-')}));
        MemoClear(&memo);
        MemoAddLines(&memo, {"a", "b"});
        MemoAdd(&memo, "c");
        QCOMPARE(MemoLines(&memo), (QStringList{"a", "b", "c"}));
    }
};

QTEST_MAIN(TestRec1)
#include "tst_rec1.moc"
