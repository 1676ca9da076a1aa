// The recording file's lines and their reader: values that read back exactly, stamps that
// survive any text, and files that are not recordings refused at the line that shows it.

#include "Recording.h"
#include "RecordingReader.h"
#include "TextFormat.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <ctime>

namespace {

const QByteArray Time = "2026-12-21 14:31:30.125";

QByteArray Line(const QByteArray& time, const QString& stamp, const TRecordedValues& values) {
    std::string out;
    AppendRecordLine(out, std::string_view(time.constData(), std::size_t(time.size())), 1, stamp,
                     values);
    return QByteArray::fromStdString(out);
}

QByteArray ValueText(Extended v) {
    std::string out;
    AppendValueText(out, v);
    return QByteArray::fromStdString(out);
}

bool SameBits(Extended a, Extended b) {
    return a == b && std::signbit(a) == std::signbit(b);
}

// A long double from random bits: any sign, exponent and mantissa of a finite value, the
// subnormals included.
Extended RandomExtended(QRandomGenerator& random) {
    for (;;) {
        unsigned char bytes[sizeof(Extended)] = {};
        const std::uint64_t mantissa = random.generate64();
        const auto exponent = std::uint16_t(random.bounded(0x8000u)); // sign bit clear
        std::memcpy(bytes, &mantissa, 8);
        std::memcpy(bytes + 8, &exponent, 2);
        if (exponent == 0)
            bytes[7] &= 0x7f; // a subnormal has no integer bit
        else
            bytes[7] |= 0x80;
        Extended v = 0;
        std::memcpy(&v, bytes, sizeof v);
        if (std::isfinite(v))
            return random.bounded(2) ? -v : v;
    }
}

TRecordedValues Values(Extended first) {
    TRecordedValues values{};
    for (int i = 0; i < Rec1ValueCount; ++i)
        values[std::size_t(i)] = first + i;
    return values;
}

} // namespace

class TestRecording : public QObject {
    Q_OBJECT

private slots:
    void headerNamesEveryColumn() {
        const QList<QByteArray> names = RecordingHeader().trimmed().split(',');
        QCOMPARE(names.size(), RecordingColumns);
        QCOMPARE(names[0], QByteArray("time"));
        QCOMPARE(names[1], QByteArray("session"));
        QCOMPARE(names[2], QByteArray("stamp"));
        QCOMPARE(names[3], QByteArray("vibrometer0"));
        QCOMPARE(names[3 + chAltitude], QByteArray("altitude"));
        QCOMPARE(names[3 + chFlightTime], QByteArray("flight_time"));
        QVERIFY(RecordingHeader().endsWith("\r\n"));
        // A recording made before sessions were recorded: the same without the session.
        QByteArray legacy = RecordingHeader();
        QCOMPARE(LegacyRecordingHeader(), legacy.replace("session,", ""));
    }

    void valueTexts_data() {
        QTest::addColumn<QString>("value"); // as strtold reads it
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("zero") << "0" << QByteArray("0");
        QTest::newRow("negative zero") << "-0" << QByteArray("-0");
        QTest::newRow("tenth") << "0.1" << QByteArray("0.1");
        QTest::newRow("fraction") << "-12.5" << QByteArray("-12.5");
        QTest::newRow("large") << "1e20" << QByteArray("1e20");
        QTest::newRow("small") << "1.5e-7" << QByteArray("1.5e-7");
        QTest::newRow("long double digits")
            << "0.1234567890123456789" << QByteArray("0.1234567890123456789");
        QTest::newRow("largest") << "1.18973149535723176502e4932"
                                 << QByteArray("1189731495357231765e4914");
        QTest::newRow("digits before an exponent")
            << "45142395184338946765E30" << QByteArray("45142395184338946765e30");
        QTest::newRow("large integer")
            << "1234567890123456789012" << QByteArray("1234567890123456789000");
        QTest::newRow("small fixed") << "0.000123" << QByteArray("0.000123");
        QTest::newRow("hundred") << "100" << QByteArray("100");
        QTest::newRow("thousand") << "1000" << QByteArray("1000");
    }
    void valueTexts() {
        QFETCH(QString, value);
        QFETCH(QByteArray, text);
        Extended v = 0;
        QVERIFY(TextToFloat(value, v, QChar('.')));
        QCOMPARE(ValueText(v), text);
    }

    // Whatever the value, its text reads back to the very same long double.
    void randomValuesReadBackExactly() {
        QRandomGenerator random(20261221);
        for (int i = 0; i < 200000; ++i) {
            const Extended v = RandomExtended(random);
            const QByteArray text = ValueText(v);
            Extended back = 0;
            QVERIFY2(TextToFloat(QString::fromLatin1(text), back, QChar('.')), text.constData());
            QVERIFY2(SameBits(back, v), text.constData());
        }
    }

    void stampsRoundTrip_data() {
        QTest::addColumn<QString>("stamp");
        QTest::newRow("digits") << "00000001";
        QTest::newRow("empty") << "";
        QTest::newRow("comma") << "12,5";
        QTest::newRow("quotes") << "\"a\"\"b\"";
        QTest::newRow("CR LF") << "a\r\nb";
        QTest::newRow("LF alone") << "a\nb";
        QTest::newRow("CR alone") << "a\rb";
        QTest::newRow("control bytes") << QString("a\x01\x1f"
                                                  "b");
        QTest::newRow("Cyrillic") << "Борт,1\"";
        QTest::newRow("spaces") << "  ";
    }
    void stampsRoundTrip() {
        QFETCH(QString, stamp);
        const TRecordedValues values = Values(-3.25L);
        const QByteArray data = RecordingHeader() + Line(Time, stamp, values) +
                                Line(Time, QStringLiteral("next"), values);
        TRecordingText text;
        QString error;
        QVERIFY2(ReadRecording(data, text, error), qPrintable(error));
        QCOMPARE(text.Readings.size(), std::size_t(2));
        QCOMPARE(text.Readings[0].Stamp, stamp);
        QCOMPARE(text.Readings[1].Stamp, QStringLiteral("next"));
        QCOMPARE(text.Readings[0].Line, 2);
        QCOMPARE(text.Readings[1].Line, 2 + int(stamp.count('\n')) + 1);
        for (std::size_t i = 0; i < values.size(); ++i)
            QVERIFY(SameBits(text.Readings[0].Values[i], values[i]));
        QCOMPARE(text.CutLine, 0);
        QCOMPARE(text.WholeEnd, data.size());
    }

    void timeReadsAsLocalTime() {
        const QByteArray data = RecordingHeader() + Line(Time, "a", Values(0)) +
                                Line("2026-12-21 14:31:31.005", "b", Values(0));
        TRecordingText text;
        QString error;
        QVERIFY2(ReadRecording(data, text, error), qPrintable(error));
        QCOMPARE(text.Readings[0].TimeMs,
                 QDateTime(QDate(2026, 12, 21), QTime(14, 31, 30, 125)).toMSecsSinceEpoch());
        QCOMPARE(text.Readings[1].TimeMs - text.Readings[0].TimeMs, std::int64_t(880));
    }

    // A program killed while writing leaves a line cut anywhere: what comes before it reads,
    // the cut line does not.
    void lineCutAnywhereIsLeftOut() {
        const QByteArray whole =
            RecordingHeader() + Line(Time, "a", Values(1)) + Line(Time, "b", Values(2));
        const QByteArray last = Line(Time, "x,\r\ny\"", Values(1.0e-300L));
        for (qsizetype cut = 0; cut < last.size(); ++cut) {
            TRecordingText text;
            QString error;
            QVERIFY2(ReadRecording(whole + last.left(cut), text, error),
                     qPrintable(QStringLiteral("cut %1: %2").arg(cut).arg(error)));
            QCOMPARE(text.Readings.size(), std::size_t(2));
            QCOMPARE(text.WholeEnd, whole.size());
            QCOMPARE(text.CutLine, cut == 0 ? 0 : 4);
        }
    }

    void notARecording_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("error");
        const QByteArray& header = RecordingHeader();
        const QByteArray good = Line(Time, "a", Values(1));
        // The good line with one piece of it replaced.
        auto with = [&](const char* from, const QByteArray& to) {
            return QByteArray(good).replace(from, to);
        };
        const QByteArray fewer = with(",1,2,", ",1,");
        const QByteArray more = with(",1,2,", ",1,1.5,2,");
        const QByteArray noNumber = with(",1,2,", ",1,two,");
        const QByteArray comma = with(",1,2,", ",1,\"2,5\",");
        const QByteArray badTime = with("14:31:30.125", "14:31:30");
        const QByteArray noDate = with("2026-12-21", "2026-13-21");
        const QByteArray nul = with("\"a\"", QByteArray("\"a\0b\"", 5));
        const QByteArray binary = with(",1,2,", ",1,\x02,");
        const QByteArray notUtf8 = with("\"a\"", "\"\xff\xfe\"");
        const QByteArray stray = with("\"a\"", "\"a\"b");
        const QByteArray megabyte = Time + ",\"" + QByteArray(1 << 20, 'x') + "\"\r\n";

        QTest::newRow("empty file") << QByteArray() << "line 1: the file is empty";
        QTest::newRow("other CSV")
            << QByteArray("a,b\r\n1,2\r\n") << "line 1: not the header of a recording";
        QTest::newRow("header alone cut")
            << header.left(20) << "line 1: not the header of a recording";
        QTest::newRow("fewer columns")
            << header + good + fewer << "line 3: 14 columns instead of 15";
        QTest::newRow("more columns") << header + more << "line 2: 16 columns instead of 15";
        QTest::newRow("value no number")
            << header + good + good + noNumber << "line 4: vibrometer1 \"two\" is no number";
        QTest::newRow("value quoted")
            << header + comma << "line 2: vibrometer1 \"2,5\" is no number";
        QTest::newRow("time without ms")
            << header + badTime << "line 2: the time \"2026-12-21 14:31:30\" is not";
        QTest::newRow("no such date") << header + noDate << "line 2: the time";
        QTest::newRow("line of a megabyte")
            << header + good + megabyte << "line 3: longer than 4096 bytes";
        QTest::newRow("NUL byte") << header + nul << "line 2: binary byte 0x00";
        QTest::newRow("control byte") << header + good + binary << "line 3: binary byte 0x02";
        QTest::newRow("not UTF-8") << header + notUtf8 << "line 2: bytes that are not UTF-8";
        QTest::newRow("after a quote") << header + stray << "line 2: text after the closing quote";
        QTest::newRow("binary file") << QByteArray("\x7f"
                                                   "ELF\x02\x01\x01",
                                                   7) +
                                            header
                                     << "line 1: binary byte 0x7f";
    }
    void notARecording() {
        QFETCH(QByteArray, data);
        QFETCH(QString, error);
        TRecordingText text;
        QString reason;
        QVERIFY(!ReadRecording(data, text, reason));
        QVERIFY2(reason.startsWith(error), qPrintable(reason));
    }

    // Line numbers count the file's lines, those inside a quoted stamp too.
    void faultAfterMultiLineStampNamesItsLine() {
        QByteArray bad = Line(Time, "c", Values(1));
        bad.replace(",1,2,", ",1,");
        const QByteArray data = RecordingHeader() + Line(Time, "a\r\nb\nc", Values(1)) + bad;
        TRecordingText text;
        QString reason;
        QVERIFY(!ReadRecording(data, text, reason));
        QCOMPARE(reason, QStringLiteral("line 5: 14 columns instead of 15"));
    }

    // A recording larger than the reader's buffer, its stamps with line breaks and quotes,
    // reads back line by line as it was written, at the byte positions and lines it was
    // written at, then ends.
    void streamReadsWhatWasWritten() {
        QRandomGenerator random(287);
        const QStringList stamps{"00000001", "a\r\nb", "\"q\",", "x\ny\n", "", "Борт"};
        std::vector<TRecordedReading> written;
        std::vector<qsizetype> starts;
        QByteArray data = RecordingHeader();
        int line = 2;
        for (int i = 0; i < 4000; ++i) {
            TRecordedReading r;
            r.Stamp = stamps[i % stamps.size()];
            for (Extended& v : r.Values)
                v = RandomExtended(random);
            r.Line = line;
            r.TimeMs = i; // the times are another test's
            line += 1 + int(r.Stamp.count('\n'));
            starts.push_back(data.size());
            data += Line(Time, r.Stamp, r.Values);
            written.push_back(r);
        }
        QVERIFY(data.size() > 1 << 20);
        QBuffer buffer(&data);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        TRecordingReader reader;
        QString error;
        QVERIFY2(reader.Open(&buffer, error), qPrintable(error));
        QCOMPARE(reader.FirstPosition(), std::int64_t(RecordingHeader().size()));
        for (std::size_t i = 0; i < written.size(); ++i) {
            QCOMPARE(reader.Position(), std::int64_t(starts[i]));
            QCOMPARE(reader.Line(), written[i].Line);
            TRecordedReading r;
            QCOMPARE(reader.Next(r), TRecordingReader::TStep::Reading);
            QCOMPARE(r.Stamp, written[i].Stamp);
            QCOMPARE(r.Line, written[i].Line);
            for (std::size_t v = 0; v < r.Values.size(); ++v)
                QVERIFY(SameBits(r.Values[v], written[i].Values[v]));
            QCOMPARE(QByteArray(reader.ValueText(0).data(), qsizetype(reader.ValueText(0).size())),
                     ValueText(written[i].Values[0]));
        }
        TRecordedReading r;
        QCOMPARE(reader.Next(r), TRecordingReader::TStep::End);
        QCOMPARE(reader.Position(), std::int64_t(data.size()));
    }

    // From any byte position the reader moves on to the next line's start, with the line
    // number the file gives it, and reads on from there; a line break inside a stamp is no
    // line start.
    void seekFindsTheNextLine() {
        const QByteArray& header = RecordingHeader();
        const QList<QByteArray> lines{Line(Time, "a\r\n2026", Values(1)),
                                      Line(Time, "b", Values(2)),
                                      Line(Time, "c\nd\"\"", Values(3))};
        const QByteArray cut = Line(Time, "e", Values(4)).left(30);
        QByteArray data = header + lines.join() + cut;
        QBuffer buffer(&data);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        TRecordingReader reader;
        QString error;
        QVERIFY(reader.Open(&buffer, error));
        // Where each line starts, its line in the file and its stamp.
        struct TStart {
            qsizetype At;
            int Line;
            QString Stamp;
        };
        const qsizetype b = header.size() + lines[0].size();
        const qsizetype c = b + lines[1].size();
        const qsizetype e = c + lines[2].size();
        const TStart table[] = {
            {header.size(), 2, "a\r\n2026"}, {b, 4, "b"}, {c, 5, "c\nd\"\""}, {e, 7, QString()}};
        // Back and forth: every position from the end down, then up again.
        QList<qsizetype> order;
        for (qsizetype pos = data.size() + 2; pos >= 0; --pos)
            order << pos;
        for (qsizetype pos = 0; pos <= data.size(); pos += 7)
            order << pos;
        for (const qsizetype pos : order) {
            QVERIFY(reader.Seek(pos));
            const TStart* want = std::find_if(std::begin(table), std::end(table),
                                              [&](const TStart& s) { return s.At >= pos; });
            const QString at = QStringLiteral("from %1").arg(pos);
            if (want == std::end(table)) {
                QCOMPARE(reader.Position(), std::int64_t(data.size()));
                TRecordedReading r;
                QCOMPARE(reader.Next(r), TRecordingReader::TStep::End);
                continue;
            }
            QVERIFY2(reader.Position() == want->At, qPrintable(at));
            QVERIFY2(reader.Line() == want->Line,
                     qPrintable(at + QStringLiteral(": line %1").arg(reader.Line())));
            TRecordedReading r;
            const TRecordingReader::TStep step = reader.Next(r);
            if (want->Stamp.isNull()) {
                QCOMPARE(step, TRecordingReader::TStep::Cut);
                QCOMPARE(reader.CutLine(), 7);
            } else {
                QCOMPARE(step, TRecordingReader::TStep::Reading);
                QCOMPARE(r.Stamp, want->Stamp);
                QCOMPARE(r.Line, want->Line);
            }
        }
    }

    // A line that is no reading stops the reading there, whatever follows, until a seek.
    void faultStaysUntilSeek() {
        QByteArray bad = Line(Time, "b", Values(2));
        bad.replace(",2,3,", ",2,x,");
        QByteArray data =
            RecordingHeader() + Line(Time, "a", Values(1)) + bad + Line(Time, "c", Values(3));
        QBuffer buffer(&data);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        TRecordingReader reader;
        QString error;
        QVERIFY(reader.Open(&buffer, error));
        TRecordedReading r;
        QCOMPARE(reader.Next(r), TRecordingReader::TStep::Reading);
        const std::int64_t badAt = reader.Position();
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(reader.Next(r), TRecordingReader::TStep::Fault);
            QCOMPARE(reader.Error(), QStringLiteral("line 3: vibrometer1 \"x\" is no number"));
            QCOMPARE(r.Stamp, QStringLiteral("a")); // left as it was
            QCOMPARE(reader.Position(), badAt);
        }
        QVERIFY(reader.Seek(badAt + 1));
        QCOMPARE(reader.Next(r), TRecordingReader::TStep::Reading);
        QCOMPARE(r.Stamp, QStringLiteral("c"));
        QCOMPARE(r.Line, 4);
    }

    // Local times read as the local time they were written in around the clock changes of a
    // zone that has them (the reader looks the zone up once a minute).
    void timesAcrossClockChanges() {
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        tzset();
        QByteArray data = RecordingHeader();
        QList<QDateTime> times;
        QList<std::int64_t> expected;
        for (const QDate day : {QDate(2026, 3, 29), QDate(2026, 10, 25)})
            for (int minute = 60; minute < 200; ++minute)
                for (const int ms : {0, 1, 29999, 59999}) {
                    const QTime time = QTime(0, 0).addSecs(minute * 60).addMSecs(ms);
                    times << QDateTime(day, time);
                    expected << times.last().toMSecsSinceEpoch();
                    data += Line(time.toString("hh:mm:ss.zzz")
                                     .prepend(day.toString("yyyy-MM-dd "))
                                     .toLatin1(),
                                 "s", Values(0));
                }
        TRecordingText text;
        QString error;
        const bool read = ReadRecording(data, text, error);
        qputenv("TZ", zone);
        if (zone.isNull())
            qunsetenv("TZ");
        tzset();
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(text.Readings.size(), std::size_t(times.size()));
        for (qsizetype i = 0; i < times.size(); ++i)
            QVERIFY2(text.Readings[std::size_t(i)].TimeMs == expected[i],
                     qPrintable(times[i].toString(Qt::ISODateWithMs)));
    }
};

QTEST_GUILESS_MAIN(TestRecording)
#include "tst_recording.moc"
