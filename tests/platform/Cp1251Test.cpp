#include "TestPlatform.h"

#include "Cp1251.h"
#include "ProgramTexts.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray ReadAll(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return f.readAll();
}

bool WriteAll(const QString& fileName, const QByteArray& data) {
    QFile f(fileName);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

} // namespace

void TestPlatform::cp1251RoundTrip_data() {
    QTest::addColumn<QString>("text");
    int i = 0;
    for (const char* t : ProgramTexts) {
        QString name = QString::fromUtf8(t);
        name.replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
        QTest::addRow("%d %s", i++, qPrintable(name)) << QString::fromUtf8(t);
    }
}

void TestPlatform::cp1251RoundTrip() {
    QFETCH(QString, text);
    const QByteArray bytes = ToCp1251(text);
    // One byte per character, and none of them lost to '?'.
    QCOMPARE(bytes.size(), text.size());
    QCOMPARE(bytes.count('?'), text.count(QLatin1Char('?')));
    QCOMPARE(FromCp1251(bytes), text);
}

void TestPlatform::cp1251KnownBytes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("Авария Queue") << QString::fromUtf8("Авария Queue")
                                  << QByteArray("\xC0\xE2\xE0\xF0\xE8\xFF Queue");
    QTest::newRow("Выкл.") << QString::fromUtf8("Выкл.") << QByteArray("\xC2\xFB\xEA\xEB.");
    QTest::newRow("number sign") << QString::fromUtf8("№") << QByteArray("\xB9");
    QTest::newRow("yo") << QString::fromUtf8("Ёё") << QByteArray("\xA8\xB8");
    QTest::newRow("euro") << QString::fromUtf8("€") << QByteArray("\x88");
    QTest::newRow("line end") << QStringLiteral("a\r\nb") << QByteArray("a\r\nb");
}

void TestPlatform::cp1251KnownBytes() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ToCp1251(text), bytes);
    QCOMPARE(FromCp1251(bytes), text);
}

void TestPlatform::cp1251Unmappable_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("accented latin") << QString::fromUtf8("x\u00e9y") << QByteArray("x?y");
    QTest::newRow("CJK") << QString::fromUtf8("\u6f22\u5b57!") << QByteArray("?\?!");
    QTest::newRow("outside the BMP") << QString::fromUtf8("a\U0001F600b") << QByteArray("a?b");
    QTest::newRow("lone surrogate")
        << QString(QChar(0xD800)) + QLatin1Char('z') << QByteArray("?z");
    QTest::newRow("Cyrillic beside") << QString::fromUtf8("Ж\u00e9Ж") << QByteArray("\xC6?\xC6");
}

void TestPlatform::cp1251Unmappable() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ToCp1251(text), bytes);
}

void TestPlatform::cp1251UndefinedByte() {
    // 0x98 has no character in the code page; the text around it survives.
    QCOMPARE(FromCp1251(QByteArray("a\x98\xC0")), QString::fromUtf8("a?А"));
    QCOMPARE(FromCp1251(QByteArray("\0x", 2)), QString(QChar(0)) + QLatin1Char('x'));
    QCOMPARE(FromCp1251(QByteArray()), QString());
}

void TestPlatform::saveLinesWritesCrLf() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("lines.txt"));
    const QStringList lines{QString::fromUtf8("Виброметр 1"), QString(), QStringLiteral("abc")};
    QVERIFY(SaveLinesCp1251(name, lines));
    QCOMPARE(ReadAll(name), QByteArray("\xC2\xE8\xE1\xF0\xEE\xEC\xE5\xF2\xF0 1\r\n\r\nabc\r\n"));

    QStringList back;
    QVERIFY(LoadLinesCp1251(name, back));
    QCOMPARE(back, lines);

    QVERIFY(SaveLinesCp1251(name, {}));
    QCOMPARE(ReadAll(name), QByteArray());
}

void TestPlatform::saveLinesReplacesAndFails() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("old.txt"));
    QVERIFY(WriteAll(name, QByteArray("a much longer old content that must go\r\n")));
    QVERIFY(SaveLinesCp1251(name, {QStringLiteral("new")}));
    QCOMPARE(ReadAll(name), QByteArray("new\r\n"));

    QVERIFY(!SaveLinesCp1251(dir.filePath(QStringLiteral("no/such/dir/f.txt")), {"x"}));
    QVERIFY(!SaveLinesCp1251(dir.path(), {"x"})); // a folder is not a file
}

void TestPlatform::loadLines_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("mixed line ends")
        << QByteArray("a\r\nb\nc\rd") << QStringList{"a", "b", "c", "d"};
    QTest::newRow("final CR LF") << QByteArray("a\r\n") << QStringList{"a"};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("empty lines") << QByteArray("\r\n\r\n") << QStringList{"", ""};
    QTest::newRow("LF CR is two ends") << QByteArray("x\n\ry") << QStringList{"x", "", "y"};
    QTest::newRow("Cyrillic") << QByteArray("\xCF\xE0\xF0\xEE\xEB\xFC\r\n")
                              << QStringList{QString::fromUtf8("Пароль")};
}

void TestPlatform::loadLines() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("in.txt"));
    QVERIFY(WriteAll(name, bytes));
    QStringList got{"left over"};
    QVERIFY(LoadLinesCp1251(name, got));
    QCOMPARE(got, lines);
}

void TestPlatform::loadLinesMissingFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList got{"kept"};
    QVERIFY(!LoadLinesCp1251(dir.filePath(QStringLiteral("missing.txt")), got));
    QCOMPARE(got, QStringList{"kept"});
}
