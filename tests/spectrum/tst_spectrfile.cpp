// The spectrum text file: the bytes the scope writes, what it reads back, every refusal of the
// reader and the writer with its dialog, and files that are not spectrum files at all.

#include "FileSizeLimit.h"
#include "ScopePixels.h"
#include "SpectrumFixture.h"
#include "TestFiles.h"

#include "Cp1251.h"
#include "Dialogs.h"
#include "TextFormat.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file's text from lines written in this source: UTF-8 here, Windows-1251 in the file, CR LF
// after each line, and every '~' standing for the decimal separator.
QByteArray FileText(const QStringList& lines, QChar sep) {
    QByteArray bytes;
    for (QString line : lines)
        bytes += ToCp1251(line.replace(QLatin1Char('~'), sep)) + "\r\n";
    return bytes;
}

QString NoSpectrum() {
    return QStringLiteral("НЕ ЗАГРУЖЕН МАССИВ ГАРМОНИК");
}
QString Refused() {
    return QStringLiteral("ОШИБКА ПОДКЛЮЧЕНИЯ МАССИВА ГАРМОНИК");
}

QImage MessagePicture(const QString& text) {
    ScopeFixture other;
    other.Scope->ShowMessageText(text);
    return other.ShownImage();
}

QString HarmonicError(int k) {
    return QStringLiteral("Ошибка загрузки гармоники =  ") + QString::number(k) +
           QStringLiteral("\r\nПроверьте формат полей файла ...");
}

QString UnreadableError(const QString& name) {
    return QStringLiteral("Ошибка при загрузке файла: \r\n") + name +
           QStringLiteral("\r\nПроверьте права доступа ...");
}

TArrSpectr ThreeHarmonics() {
    return TArrSpectr({{0.25, 0}, {0, -1.5}, {123.456, 3.14159265358979}});
}

bool AllFinite(const TArrSpectr& s) {
    for (std::int32_t i = 0; i < s.Length(); ++i)
        if (!std::isfinite(s[i].Amp) || !std::isfinite(s[i].Phase))
            return false;
    return true;
}

// Leaves this process only a little more memory than it holds now, as a machine whose memory
// is nearly used up would. The address sanitizer reserves far more than it maps, so under it
// no such limit can be set.
class MemoryLimit {
public:
    explicit MemoryLimit(rlim_t headroom) {
#ifndef __SANITIZE_ADDRESS__
        long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        if (pages <= 0 || getrlimit(RLIMIT_AS, &Saved) != 0)
            return;
        rlimit lowered = Saved;
        lowered.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + headroom;
        Active = setrlimit(RLIMIT_AS, &lowered) == 0;
#else
        (void)headroom;
#endif
    }
    ~MemoryLimit() {
        if (Active)
            setrlimit(RLIMIT_AS, &Saved);
    }
    MemoryLimit(const MemoryLimit&) = delete;
    MemoryLimit& operator=(const MemoryLimit&) = delete;
    bool Active = false;

private:
    rlimit Saved{};
};

// The separators every separator-dependent case runs with.
void SeparatorRows() {
    QTest::addColumn<QChar>("sep");
    for (const auto& [sep, tag] : SeparatorCases)
        QTest::newRow(tag) << sep;
}

} // namespace

class TestSpectrFile : public QObject {
    Q_OBJECT

private slots:
    void init() {
        SetDecimalSeparator(QLatin1Char('.'));
        Dlg = std::make_unique<ScriptedDialogs>();
        Dir = std::make_unique<QTemporaryDir>();
        QVERIFY(Dir->isValid());
        F = std::make_unique<ScopeFixture>(*Dlg);
    }
    void cleanup() {
        F.reset();
        Dir.reset();
        Dlg.reset();
        ResetDecimalSeparator();
    }

    void nextToken_data() {
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("rest");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("left");
        QTest::newRow("data line") << "\t"
                                   << "  0\t1\t2 "
                                   << "0"
                                   << "1\t2";
        QTest::newRow("last field") << "\t"
                                    << " 2 "
                                    << "2"
                                    << "";
        QTest::newRow("nothing") << "\t"
                                 << ""
                                 << ""
                                 << "";
        // Trimming comes first, so an empty field at the front of the rest disappears.
        QTest::newRow("empty field") << "\t"
                                     << "\t1.0"
                                     << "1.0"
                                     << "";
        QTest::newRow("words") << " "
                               << "//   XB  5"
                               << "//"
                               << "  XB  5";
        QTest::newRow("field before an empty one") << "\t"
                                                   << "a\t\tb"
                                                   << "a"
                                                   << "\tb";
        // The rest starts after the delimiter's first character.
        QTest::newRow("two-character delimiter") << "ab"
                                                 << "xaby"
                                                 << "x"
                                                 << "by";
        QTest::newRow("no delimiter") << ""
                                      << "a b"
                                      << "a b"
                                      << "";
    }
    void nextToken() {
        QFETCH(QString, delimiter);
        QFETCH(QString, rest);
        QFETCH(QString, token);
        QFETCH(QString, left);
        QString got = QStringLiteral("stale");
        TSpectrScope::NextToken(delimiter, rest, got);
        QCOMPARE(got, token);
        QCOMPARE(rest, left);
    }

    void parseCommentLine_data() {
        QTest::addColumn<QChar>("sep");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("comment");
        QTest::addColumn<double>("xb");
        QTest::addColumn<double>("xe");
        for (const auto& [sep, tag] : SeparatorCases) {
            const QString s(sep);
            QTest::addRow("empty, %s", tag) << sep << "" << true << -1.0 << -1.0;
            QTest::addRow("blanks and controls, %s", tag)
                << sep << " \t\r " << true << -1.0 << -1.0;
            QTest::addRow("one character, %s", tag) << sep << "x" << false << -1.0 << -1.0;
            QTest::addRow("one slash, %s", tag) << sep << "/ " << false << -1.0 << -1.0;
            QTest::addRow("two slashes, %s", tag) << sep << "//" << true << -1.0 << -1.0;
            QTest::addRow("indented, %s", tag) << sep << " // XB 5" << false << -1.0 << -1.0;
            QTest::addRow("after a TAB, %s", tag) << sep << "\t//" << false << -1.0 << -1.0;
            QTest::addRow("data, %s", tag) << sep << "0\t1\t2" << false << -1.0 << -1.0;
            QTest::addRow("XB, %s", tag) << sep << "// XB 5" << true << 5.0 << -1.0;
            QTest::addRow("XE, %s", tag) << sep << "// XE 2" + s + "5 more" << true << -1.0 << 2.5;
            QTest::addRow("XB not a number, %s", tag) << sep << "// XB abc" << true << -1.0 << -1.0;
            QTest::addRow("joined, %s", tag) << sep << "//XB 5" << true << -1.0 << -1.0;
            QTest::addRow("other key, %s", tag) << sep << "// XC 5" << true << -1.0 << -1.0;
        }
    }
    void parseCommentLine() {
        QFETCH(QChar, sep);
        QFETCH(QString, line);
        QFETCH(bool, comment);
        QFETCH(double, xb);
        QFETCH(double, xe);
        SetDecimalSeparator(sep);
        F->Scope->XB = -1;
        F->Scope->XE = -1;
        QCOMPARE(F->Scope->ParseCommentLine(line), comment);
        QCOMPARE(F->Scope->XB, xb);
        QCOMPARE(F->Scope->XE, xe);
    }

    void savesElevenLines_data() { SeparatorRows(); }
    void savesElevenLines() {
        QFETCH(QChar, sep);
        SetDecimalSeparator(sep);
        const QString name = Dir->filePath(QStringLiteral("s.txt"));
        F->Scope->SetSpectrum(ThreeHarmonics());
        const QImage shown = F->ShownImage();
        const QDateTime before = QDateTime::currentDateTime();
        F->Scope->SaveSpectrumFile(name, QLatin1Char('\t'));
        const QDateTime after = QDateTime::currentDateTime();
        QVERIFY(Dlg->Calls.empty());
        const QByteArray bytes = ReadAll(name);
        QVERIFY(bytes.endsWith("\r\n"));
        QList<QByteArray> lines = bytes.split('\n');
        QCOMPARE(lines.takeLast(), QByteArray());
        QCOMPARE(lines.size(), 11);
        for (const QByteArray& l : lines)
            QVERIFY(l.endsWith('\r'));
        const QByteArray s(1, char(sep.unicode()));
        // "// СПЕКТР Ver 1.01." and "// ФАЙЛ СОХРАНЕН : " in Windows-1251.
        QCOMPARE(lines[0], QByteArray("// \xD1\xCF\xC5\xCA\xD2\xD0 Ver 1.01.\r"));
        const QByteArray saved("// \xD4\xC0\xC9\xCB \xD1\xCE\xD5\xD0\xC0\xCD\xC5\xCD : ");
        QVERIFY(lines[1].startsWith(saved));
        const QString date = FromCp1251(lines[1].mid(saved.size()).chopped(1));
        QVERIFY2(date == DateTimeToStr(before) || date == DateTimeToStr(after), qPrintable(date));
        QCOMPARE(lines[2], QByteArray("// XB 0\r"));
        QCOMPARE(lines[3], QByteArray("// XE 0\r"));
        // "// Колонки :  Num,  Amp,  Phs(rad)"
        QCOMPARE(lines[4], QByteArray("// \xCA\xEE\xEB\xEE\xED\xEA\xE8 :  Num,  Amp,  Phs(rad)\r"));
        QCOMPARE(lines[5], QByteArray("// \r"));
        QCOMPARE(lines[6], "  0\t2" + s + "50000000000000E-001\t0" + s + "00000000000000E+000\r");
        QCOMPARE(lines[7], "  1\t0" + s + "00000000000000E+000\t-1" + s + "50000000000000E+000\r");
        QCOMPARE(lines[8], "  2\t1" + s + "23456000000000E+002\t3" + s + "14159265358979E+000\r");
        QCOMPARE(lines[9], QByteArray("// \r"));
        QCOMPARE(lines[10], QByteArray("// \xCA\xCE\xCD\xC5\xD6\r")); // "// КОНЕЦ"
        // Saving changes neither the picture nor the scope.
        QCOMPARE(F->ShownImage(), shown);
        QCOMPARE(F->Scope->XE, 0.0);
    }

    void indexField() {
        TArrSpectr s(1001);
        F->Scope->SetSpectrum(s);
        const QString name = Dir->filePath(QStringLiteral("wide.txt"));
        F->Scope->SaveSpectrumFile(name, QLatin1Char(';'));
        const QList<QByteArray> lines = ReadAll(name).split('\n');
        QVERIFY(lines[6].startsWith("  0;"));
        QVERIFY(lines[6 + 42].startsWith(" 42;"));
        QVERIFY(lines[6 + 100].startsWith("100;"));
        QVERIFY(lines[6 + 1000].startsWith("1000;"));
        QCOMPARE(lines[6].count(';'), 2); // the separator the caller gave, between fields only
    }

    void roundTrip_data() { SeparatorRows(); }
    void roundTrip() {
        QFETCH(QChar, sep);
        SetDecimalSeparator(sep);
        const QString name = Dir->filePath(QStringLiteral("r.txt"));
        TArrSpectr saved = ThreeHarmonics();
        saved.SetLength(4);
        saved[3] = {std::numbers::pi * 1e-9, -std::numbers::pi};
        F->Scope->SetSpectrum(saved);
        F->Scope->SaveSpectrumFile(name, QLatin1Char('\t'));

        ScopeFixture reader(*Dlg);
        int set = 0;
        reader.Scope->OnSpectrumSet = [&set](TSpectrScope*, const TArrSpectr&) { ++set; };
        reader.Scope->LoadSpectrumFile(name, QLatin1Char('\t'));
        QVERIFY(Dlg->Calls.empty());
        QCOMPARE(set, 1);
        const TArrSpectr& loaded = reader.Scope->Spectrum;
        QCOMPARE(loaded.Length(), 4);
        QVERIFY(loaded.SameArray(reader.Scope->GetLoadBuffer()));
        QVERIFY(!loaded.SameArray(saved));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(loaded[i].Amp, saved[i].Amp);
            QCOMPARE(loaded[i].Phase, saved[i].Phase);
        }
        // Fifteen significant digits survive, not every bit.
        QVERIFY(std::fabs(loaded[3].Amp - saved[3].Amp) <= 1e-14 * saved[3].Amp);
        QVERIFY(std::fabs(loaded[3].Phase - saved[3].Phase) <= 1e-14 * std::numbers::pi);
        QCOMPARE(reader.Scope->XB, 0.0);
        QCOMPARE(reader.Scope->XE, 1e-10);
        QCOMPARE(reader.Scope->Selected, -1);
        QCOMPARE(reader.ShownImage(), F->ShownImage());
    }

    void argumentInterval_data() {
        QTest::addColumn<QChar>("sep");
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<double>("xb");
        QTest::addColumn<double>("xe");
        for (const auto& [sep, tag] : SeparatorCases) {
            QTest::addRow("both keys, %s", tag)
                << sep << QStringList{"// XB 0~5", "// XE 2"} << 0.5 << 2.0;
            QTest::addRow("XB above XE, %s", tag)
                << sep << QStringList{"// XB 2", "// XE 1"} << 2.0 << 2.0000000001;
            QTest::addRow("upper XB wins, %s", tag)
                << sep << QStringList{"// XB 3", "// XE 9", "// XB 4"} << 3.0 << 9.0;
            QTest::addRow("upper not a number, %s", tag)
                << sep << QStringList{"// XB x", "// XE 9", "// XB 4"} << 4.0 << 9.0;
            QTest::addRow("runs of blanks, %s", tag)
                << sep << QStringList{"//   XB    -1~5e1   rest", "// XE 7"} << -15.0 << 7.0;
            QTest::addRow("below the data, %s", tag)
                << sep << QStringList{"// XE 8", "DATA", "// XB 6"} << 6.0 << 8.0;
            QTest::addRow("keys are upper case, %s", tag)
                << sep << QStringList{"// xb 5", "// Xe 5"} << 0.0 << 1e-10;
            QTest::addRow("slashes joined to the key, %s", tag)
                << sep << QStringList{"//XB 5", "//XE 6"} << 0.0 << 1e-10;
            QTest::addRow("beyond a 64-bit float, %s", tag)
                << sep << QStringList{"// XB 1e400", "// XE 1e309"} << 0.0 << 1e-10;
        }
        // The other separator makes a value that does not convert.
        QTest::newRow("comma where a point is asked")
            << QChar('.') << QStringList{"// XB 0,5", "// XE 2"} << 0.0 << 2.0;
        QTest::newRow("point where a comma is asked")
            << QChar(',') << QStringList{"// XB 0.5", "// XE 2"} << 0.0 << 2.0;
    }
    void argumentInterval() {
        QFETCH(QChar, sep);
        QFETCH(QStringList, header);
        QFETCH(double, xb);
        QFETCH(double, xe);
        SetDecimalSeparator(sep);
        if (!header.contains(QStringLiteral("DATA")))
            header << QStringLiteral("DATA");
        header.replace(header.indexOf(QStringLiteral("DATA")), QStringLiteral("0\t1\t2"));
        const QString name = Dir->filePath(QStringLiteral("x.txt"));
        QVERIFY(WriteAll(name, FileText(header, sep)));
        F->Scope->LoadSpectrumFile(name, QLatin1Char('\t'));
        QVERIFY(Dlg->Calls.empty());
        QCOMPARE(F->Scope->Spectrum.Length(), 1);
        QCOMPARE(F->Scope->XB, xb);
        QCOMPARE(F->Scope->XE, xe);
        // And written back as the general text.
        const QString again = Dir->filePath(QStringLiteral("again.txt"));
        F->Scope->SaveSpectrumFile(again, QLatin1Char('\t'));
        const QList<QByteArray> lines = ReadAll(again).split('\n');
        QCOMPARE(lines[2], ("// XB " + FloatToStr(xb)).toLatin1() + '\r');
        QCOMPARE(lines[3], ("// XE " + FloatToStr(xe)).toLatin1() + '\r');
    }

    void dataLines_data() {
        QTest::addColumn<QChar>("sep");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("lastAmp");
        for (const auto& [sep, tag] : SeparatorCases) {
            QTest::addRow("fourth field ignored, %s", tag)
                << sep << QStringList{"0\t1~5\t2\tnot read\tat all"} << 1 << 1.5;
            QTest::addRow("blank lines and blanks, %s", tag)
                << sep << QStringList{"", "   ", "\t", "  0 \t 2~5 \t 1 ", "", " 1\t3\t-1"} << 2
                << 3.0;
            QTest::addRow("numbers as people write them, %s", tag)
                << sep << QStringList{"+0\t+1E2\t-0~5e-1", "1\t~5\t5~"} << 2 << 0.5;
            QTest::addRow("comments between data, %s", tag)
                << sep << QStringList{"0\t1\t1", "// a remark", "//", "1\t2\t2"} << 2 << 2.0;
        }
    }
    void dataLines() {
        QFETCH(QChar, sep);
        QFETCH(QStringList, lines);
        QFETCH(int, count);
        QFETCH(double, lastAmp);
        SetDecimalSeparator(sep);
        const QString name = Dir->filePath(QStringLiteral("d.txt"));
        QVERIFY(WriteAll(name, FileText(lines, sep)));
        F->Scope->LoadSpectrumFile(name, QLatin1Char('\t'));
        QCOMPARE(Dlg->MessageTexts(), QStringList());
        QCOMPARE(F->Scope->Spectrum.Length(), count);
        QCOMPARE(F->Scope->Spectrum[count - 1].Amp, lastAmp);
    }

    void lineEnds_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("CR LF") << QByteArray("// XB 1\r\n0\t1\t2\r\n1\t3\t4\r\n");
        QTest::newRow("LF") << QByteArray("// XB 1\n0\t1\t2\n1\t3\t4\n");
        QTest::newRow("CR") << QByteArray("// XB 1\r0\t1\t2\r1\t3\t4\r");
        QTest::newRow("no end on the last") << QByteArray("// XB 1\r\n0\t1\t2\r\n1\t3\t4");
    }
    void lineEnds() {
        QFETCH(QByteArray, bytes);
        const QString name = Dir->filePath(QStringLiteral("e.txt"));
        QVERIFY(WriteAll(name, bytes));
        F->Scope->LoadSpectrumFile(name, QLatin1Char('\t'));
        QCOMPARE(F->Scope->Spectrum.Length(), 2);
        QCOMPARE(F->Scope->Spectrum[1].Phase, 4.0);
        QCOMPARE(F->Scope->XB, 1.0);
    }

    void badDataLine_data() {
        QTest::addColumn<QChar>("sep");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("harmonic");
        for (const auto& [sep, tag] : SeparatorCases) {
            QTest::addRow("index 1 for 0, %s", tag) << sep << QStringList{"1\t1~0\t2~0"} << 0;
            QTest::addRow("index skipped, %s", tag)
                << sep << QStringList{"0\t1\t2", "2\t1\t2"} << 1;
            QTest::addRow("indented comment, %s", tag)
                << sep << QStringList{"0\t1\t2", " // XB 5", "1\t1\t2"} << 1;
            QTest::addRow("one character, %s", tag) << sep << QStringList{"0\t1\t2", "x"} << 1;
            QTest::addRow("empty field, %s", tag) << sep << QStringList{"0\t\t1~0"} << 0;
            QTest::addRow("no phase, %s", tag) << sep << QStringList{"0\t1~0"} << 0;
            QTest::addRow("text amplitude, %s", tag) << sep << QStringList{"0\tabc\t1"} << 0;
            QTest::addRow("index with a fraction, %s", tag) << sep << QStringList{"0~0\t1\t1"} << 0;
            QTest::addRow("index beyond 32 bits, %s", tag)
                << sep << QStringList{"4294967296\t1\t1"} << 0;
            QTest::addRow("hex, %s", tag) << sep << QStringList{"0\t0x10\t1"} << 0;
            QTest::addRow("nan, %s", tag) << sep << QStringList{"0\tnan\t1"} << 0;
            QTest::addRow("NAN, %s", tag) << sep << QStringList{"0\t1\tNAN"} << 0;
            QTest::addRow("inf, %s", tag) << sep << QStringList{"0\tinf\t1"} << 0;
            QTest::addRow("-INF, %s", tag) << sep << QStringList{"0\t1\t-INF"} << 0;
            QTest::addRow("beyond extended, %s", tag) << sep << QStringList{"0\t1e5000\t1"} << 0;
            QTest::addRow("beyond a 64-bit float, %s", tag)
                << sep << QStringList{"0\t1\t2", "1\t1e400\t1"} << 1;
            QTest::addRow("just beyond, %s", tag) << sep << QStringList{"0\t-1~8e308\t1"} << 0;
        }
        // A file written where the separator is a comma, read where it is a point, and back.
        QTest::newRow("comma file, point reader")
            << QChar('.') << QStringList{"  0\t2,50000000000000E-001\t0,00000000000000E+000"} << 0;
        QTest::newRow("point file, comma reader")
            << QChar(',') << QStringList{"  0\t2.50000000000000E-001\t0.00000000000000E+000"} << 0;
    }
    void badDataLine() {
        QFETCH(QChar, sep);
        QFETCH(QStringList, lines);
        QFETCH(int, harmonic);
        SetDecimalSeparator(sep);
        F->Scope->SetSpectrum(PeakSpectrum());
        const QString name = Dir->filePath(QStringLiteral("bad.txt"));
        lines.prepend(QStringLiteral("// XB 7"));
        QVERIFY(WriteAll(name, FileText(lines, sep)));
        int set = 0;
        F->Scope->OnSpectrumSet = [&set](TSpectrScope*, const TArrSpectr&) { ++set; };
        F->Scope->LoadSpectrumFile(name, QLatin1Char('\t'));
        QCOMPARE(Dlg->MessageTexts(), QStringList{HarmonicError(harmonic)});
        QCOMPARE(Dlg->Calls[0].MsgKind, TMsgKind::mtError);
        QCOMPARE(Dlg->Calls[0].Buttons, TMsgButtons::mbOK);
        // The spectrum shown before is gone; the interval is as read.
        QVERIFY(F->Scope->Spectrum.Empty());
        QCOMPARE(set, 0);
        QCOMPARE(F->ShownImage(), MessagePicture(Refused()));
        QCOMPARE(F->Scope->XB, 7.0);
        QCOMPARE(F->Scope->XE, 7.0000000001);
        QVERIFY(AllFinite(F->Scope->GetLoadBuffer()));
    }

    void noDataLine() {
        F->Scope->SetSpectrum(PeakSpectrum());
        const QString name = Dir->filePath(QStringLiteral("empty.txt"));
        QVERIFY(WriteAll(name, FileText({"// СПЕКТР Ver 1.01.", "// XB 3", "", "// КОНЕЦ"}, '.')));
        F->Scope->LoadSpectrumFile(name, QLatin1Char('\t'));
        QVERIFY(Dlg->Calls.empty());
        QVERIFY(F->Scope->Spectrum.Empty());
        QCOMPARE(F->ShownImage(), MessagePicture(Refused()));
        QCOMPARE(F->Scope->XE, 3.0 + 1e-10);
    }

    void previousLoadUntouched() {
        const QString good = Dir->filePath(QStringLiteral("good.txt"));
        const QString bad = Dir->filePath(QStringLiteral("bad.txt"));
        QVERIFY(WriteAll(good, FileText({"0\t1\t2", "1\t3\t4"}, '.')));
        QVERIFY(WriteAll(bad, FileText({"0\t5\t6", "7\t1\t1"}, '.')));
        F->Scope->LoadSpectrumFile(good, QLatin1Char('\t'));
        const TArrSpectr first = F->Scope->Spectrum;
        F->Scope->LoadSpectrumFile(bad, QLatin1Char('\t'));
        QCOMPARE(first.Length(), 2);
        QCOMPARE(first[0].Amp, 1.0); // the second file was read into a fresh array
        QVERIFY(!F->Scope->GetLoadBuffer().SameArray(first));
    }

    void missingFile_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("no such file") << QStringLiteral("nothing.txt");
        QTest::newRow("a folder") << QStringLiteral("folder.txt");
    }
    void missingFile() {
        QFETCH(QString, name);
        QVERIFY(QDir(Dir->path()).mkdir(QStringLiteral("folder.txt")));
        const QString path = Dir->filePath(name);
        const TArrSpectr shown = PeakSpectrum();
        F->Scope->SetSpectrum(shown);
        F->Scope->XB = 4;
        const QImage picture = F->ShownImage();
        F->Scope->LoadSpectrumFile(path, QLatin1Char('\t'));
        QCOMPARE(Dlg->MessageTexts(),
                 QStringList{QStringLiteral("Файл с запрошенным именем: \r\n") + path +
                             QStringLiteral("\r\nНе найден! Проверьте его наличие ...")});
        QCOMPARE(Dlg->Calls[0].MsgKind, TMsgKind::mtWarning);
        QCOMPARE(Dlg->Calls[0].Buttons, TMsgButtons::mbOK);
        QVERIFY(F->Scope->Spectrum.SameArray(shown));
        QCOMPARE(F->Scope->XB, 4.0);
        QCOMPARE(F->Scope->XE, 0.0);
        QCOMPARE(F->ShownImage(), picture);
    }

    void unreadableFile_data() {
        QTest::addColumn<QString>("path");
        // It exists and opens, but reading it fails (even for root).
        QTest::newRow("read fails") << QStringLiteral("/proc/self/mem");
        // Reading would never end, or never begin.
        QTest::newRow("endless device") << QStringLiteral("/dev/zero");
        QTest::newRow("pipe") << QStringLiteral("fifo");
    }
    void unreadableFile() {
        QFETCH(QString, path);
        if (path == QStringLiteral("fifo")) {
            path = Dir->filePath(path);
            QVERIFY(mkfifo(path.toLocal8Bit().constData(), 0600) == 0);
        }
        const TArrSpectr shown = PeakSpectrum();
        F->Scope->SetSpectrum(shown);
        F->Scope->LoadSpectrumFile(path, QLatin1Char('\t'));
        QCOMPARE(Dlg->MessageTexts(), QStringList{UnreadableError(path)});
        QCOMPARE(Dlg->Calls[0].MsgKind, TMsgKind::mtError);
        QVERIFY(F->Scope->Spectrum.SameArray(shown));
        QCOMPARE(F->Scope->XE, 0.0);
    }

    void saveDialogNames_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "spectr"
                                      << "spectr.txt";
        QTest::newRow("TXT kept") << "spectr.TXT"
                                  << "spectr.TXT";
        QTest::newRow("txt kept") << "spectr.txt"
                                  << "spectr.txt";
        QTest::newRow("mixed case kept") << "spectr.tXt"
                                         << "spectr.tXt";
        QTest::newRow("other extension") << "spectr.dat"
                                         << "spectr.dat.txt";
        QTest::newRow("dot in the folder only") << "sub.d/spectr"
                                                << "sub.d/spectr.txt";
    }
    void saveDialogNames() {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QVERIFY(QDir(Dir->path()).mkdir(QStringLiteral("sub.d")));
        F->Scope->SetSpectrum(ThreeHarmonics());
        Dlg->AnswerText(Dir->filePath(chosen));
        F->Scope->SaveSpectrumDialog();
        QCOMPARE(Dlg->Calls.size(), std::size_t(1));
        QCOMPARE(Dlg->Calls[0].What, ScriptedDialogs::Kind::SaveFile);
        QCOMPARE(Dlg->Calls[0].Filter, QStringLiteral("Spectr files (*.txt)|*.TXT"));
        QCOMPARE(Dlg->Calls[0].Initial, QString());
        QCOMPARE(Dlg->Calls[0].Caption, QString());
        // TAB-separated, 3 data lines.
        const QList<QByteArray> lines = ReadAll(Dir->filePath(written)).split('\n');
        QCOMPARE(lines.size(), 12);
        QCOMPARE(lines[6].count('\t'), 2);
        if (chosen != written)
            QVERIFY(!QFile::exists(Dir->filePath(chosen)));
    }

    void saveDialogCancelled() {
        F->Scope->SetSpectrum(ThreeHarmonics());
        Dlg->AnswerCancel();
        F->Scope->SaveSpectrumDialog();
        QCOMPARE(Dlg->Calls.size(), std::size_t(1));
        QVERIFY(QDir(Dir->path()).entryList(QDir::Files).isEmpty());
    }

    void loadDialog() {
        const QString name = Dir->filePath(QStringLiteral("spectr.dat"));
        QVERIFY(WriteAll(name, FileText({"0\t1\t2", "1\t3\t4", "2\t5\t6"}, '.')));
        Dlg->AnswerText(name); // the extension is not forced
        F->Scope->LoadSpectrumDialog();
        QCOMPARE(Dlg->Calls.size(), std::size_t(1));
        QCOMPARE(Dlg->Calls[0].What, ScriptedDialogs::Kind::OpenFile);
        QCOMPARE(Dlg->Calls[0].Filter, QStringLiteral("Spectr files (*.txt)|*.TXT"));
        QCOMPARE(Dlg->Calls[0].Initial, QString());
        QCOMPARE(F->Scope->Spectrum.Length(), 3);
        // Cancelled: nothing happens.
        const TArrSpectr loaded = F->Scope->Spectrum;
        Dlg->AnswerCancel();
        F->Scope->LoadSpectrumDialog();
        QCOMPARE(Dlg->Calls.size(), std::size_t(2));
        QVERIFY(F->Scope->Spectrum.SameArray(loaded));
    }

    void overwriteQuestion_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("yes") << int(TModalResult::mrYes) << true;
        QTest::newRow("no") << int(TModalResult::mrNo) << false;
        QTest::newRow("closed") << int(TModalResult::mrCancel) << false;
    }
    void overwriteQuestion() {
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        const QString name = Dir->filePath(QStringLiteral("old.txt"));
        QVERIFY(WriteAll(name, QByteArray("keep me\r\n")));
        F->Scope->SetSpectrum(ThreeHarmonics());
        Dlg->AnswerResult(TModalResult(answer));
        F->Scope->SaveSpectrumFile(name, QLatin1Char('\t'));
        QCOMPARE(Dlg->MessageTexts(),
                 QStringList{QStringLiteral("Уже существует файл с именем:\r\n") + name +
                             QStringLiteral("\r\nЗаменить его на новый?")});
        QCOMPARE(Dlg->Calls[0].MsgKind, TMsgKind::mtInformation);
        QCOMPARE(Dlg->Calls[0].Buttons, TMsgButtons::mbYesNo);
        const QByteArray bytes = ReadAll(name);
        QCOMPARE(bytes == "keep me\r\n", !replaced);
        if (replaced)
            QCOMPARE(bytes.count('\n'), 11);
    }

    void saveWithoutSpectrum_data() {
        QTest::addColumn<bool>("refusedFirst");
        QTest::newRow("never had one") << false;
        QTest::newRow("after a refused one") << true;
    }
    void saveWithoutSpectrum() {
        QFETCH(bool, refusedFirst);
        if (refusedFirst) {
            F->Scope->SetSpectrum(PeakSpectrum());
            F->Scope->SetSpectrum(TArrSpectr());
        }
        const QString name = Dir->filePath(QStringLiteral("none.txt"));
        F->Scope->SaveSpectrumFile(name, QLatin1Char('\t'));
        QVERIFY(Dlg->Calls.empty());
        QVERIFY(!QFile::exists(name));
        QCOMPARE(F->ShownImage(), MessagePicture(NoSpectrum()));
    }

    void saveFailureReported() {
        // A path under a regular file cannot be created, not even by root.
        const QString blocker = Dir->filePath(QStringLiteral("file.txt"));
        QVERIFY(WriteAll(blocker, QByteArray("x")));
        const QString name = blocker + QStringLiteral("/s.txt");
        F->Scope->SetSpectrum(ThreeHarmonics());
        const QImage shown = F->ShownImage();
        F->Scope->SaveSpectrumFile(name, QLatin1Char('\t'));
        QCOMPARE(Dlg->MessageTexts(),
                 QStringList{QStringLiteral("Ошибка при сохранении файла: \r\n") + name});
        QCOMPARE(Dlg->Calls[0].MsgKind, TMsgKind::mtError);
        QCOMPARE(Dlg->Calls[0].Buttons, TMsgButtons::mbOK);
        QCOMPARE(F->ShownImage(), shown);
    }

    // A save that fails half-way (here: the disk takes no more) leaves the former file whole.
    void failedSaveKeepsTheFormerFile() {
        const QString name = Dir->filePath(QStringLiteral("kept.txt"));
        const QByteArray former = FileText({"0\t1\t2"}, '.');
        QVERIFY(WriteAll(name, former));
        F->Scope->SetSpectrum(PeakSpectrum());
        Dlg->AnswerResult(TModalResult::mrYes);
        {
            const FileSizeLimit limit(2048); // the new file is about 5 KB
            QVERIFY(limit.Active);
            F->Scope->SaveSpectrumFile(name, QLatin1Char('\t'));
        }
        QCOMPARE(Dlg->MessageTexts().size(), 2);
        QCOMPARE(Dlg->MessageTexts()[1],
                 QStringLiteral("Ошибка при сохранении файла: \r\n") + name);
        QCOMPARE(ReadAll(name), former);
        QCOMPARE(QDir(Dir->path()).entryList(QDir::Files), QStringList{"kept.txt"});
    }

    // A spectrum too large for the memory left to write out: the save fails as a full disk
    // makes it fail, and the former file stays.
    void saveBeyondMemory() {
        const QString name = Dir->filePath(QStringLiteral("kept.txt"));
        const QByteArray former = FileText({"0\t1\t2"}, '.');
        QVERIFY(WriteAll(name, former));
        F->Scope->SetSpectrum(TArrSpectr(4 * 1024 * 1024)); // its lines take some 400 MB
        Dlg->AnswerResult(TModalResult::mrYes);
        {
            const MemoryLimit limit(64 * 1024 * 1024);
            if (!limit.Active)
                QSKIP("no memory limit can be set here");
            F->Scope->SaveSpectrumFile(name, QLatin1Char('\t'));
        }
        QCOMPARE(Dlg->MessageTexts().size(), 2);
        QCOMPARE(Dlg->MessageTexts()[1],
                 QStringLiteral("Ошибка при сохранении файла: \r\n") + name);
        QCOMPARE(ReadAll(name), former);
    }

    // --- Files that are no spectrum files ---

    void garbage() {
        QRandomGenerator random(20261221);
        const QString name = Dir->filePath(QStringLiteral("garbage.bin"));
        for (int round = 0; round < 20; ++round) {
            QByteArray bytes(64 * 1024, '\0');
            for (char& b : bytes)
                b = char(random.bounded(256));
            if (round % 2 == 1) // now and then something close to a data line
                bytes.prepend("0\t1\t2\r\n1\t");
            QVERIFY(WriteAll(name, bytes));
            F->Scope->LoadSpectrumFile(name, QLatin1Char('\t'));
            QVERIFY(AllFinite(F->Scope->GetLoadBuffer()));
            QVERIFY(F->Scope->Spectrum.Empty() || AllFinite(F->Scope->Spectrum));
        }
        QCOMPARE(Dlg->MessageTexts().size(), 20);
        QCOMPARE(Dlg->MessageTexts()[1], HarmonicError(1));
    }

    void longLines_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("count");
        const QByteArray million(1000 * 1000, '7');
        QTest::newRow("a million digits") << "0\t" + million + "\t1\r\n" << 0;
        QTest::newRow("a million fraction digits") << "0\t0." + million + "\t1\r\n" << 1;
        QTest::newRow("a million blanks inside") << "0\t" + QByteArray(1000000, ' ') + "1\t2" << 1;
        QTest::newRow("a million in the fourth field")
            << "0\t1\t2\t" + QByteArray(1000000, 'x') << 1;
        QTest::newRow("a million-character comment") << "// XB " + million + "\r\n0\t1\t1" << 1;
        QTest::newRow("a million tabs") << QByteArray(1000000, '\t') << 0;
    }
    void longLines() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, count);
        const QString name = Dir->filePath(QStringLiteral("long.txt"));
        QVERIFY(WriteAll(name, bytes));
        F->Scope->LoadSpectrumFile(name, QLatin1Char('\t'));
        QCOMPARE(F->Scope->Spectrum.Length(), count);
        QVERIFY(AllFinite(F->Scope->Spectrum));
        QVERIFY(std::isfinite(F->Scope->XB) && std::isfinite(F->Scope->XE));
    }

    // Large files of every kind end in a message or a spectrum, in reasonable time and memory.
    void largeFiles_data() {
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<int>("megabytes");
        QTest::addColumn<bool>("loads");
        QTest::newRow("50 MB of random bytes") << QByteArray() << 50 << false;
        QTest::newRow("16 million line ends") << QByteArray("\n") << 16 << false;
        QTest::newRow("8 million one-character lines") << QByteArray("x\n") << 16 << false;
        QTest::newRow("2 million comments") << QByteArray("// XB 1\r\n") << 16 << false;
        QTest::newRow("a million data lines") << QByteArray() << 20 << true;
    }
    void largeFiles() {
        QFETCH(QByteArray, unit);
        QFETCH(int, megabytes);
        QFETCH(bool, loads);
        const qsizetype size = qsizetype(megabytes) * 1024 * 1024;
        QByteArray bytes;
        if (loads) {
            bytes.reserve(size + 64);
            char line[64];
            for (int k = 0; bytes.size() < size; ++k)
                bytes.append(line,
                             std::snprintf(line, sizeof line, "%d\t1.5E-001\t%d\r\n", k, k % 7));
        } else if (unit.isEmpty()) {
            bytes.resize(size);
            QRandomGenerator(50).fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
        } else {
            bytes = unit.repeated(size / unit.size());
        }
        const QString name = Dir->filePath(QStringLiteral("big.txt"));
        QVERIFY(WriteAll(name, bytes));
        bytes.clear();
        F->Scope->LoadSpectrumFile(name, QLatin1Char('\t'));
        QCOMPARE(F->Scope->Spectrum.Empty(), !loads);
        QVERIFY(AllFinite(F->Scope->Spectrum));
        if (loads) {
            QVERIFY(Dlg->Calls.empty());
            QVERIFY(F->Scope->Spectrum.Length() > 1000000);
            QVERIFY(F->Scope->GetXScale() > 0);
            QCOMPARE(F->Shown(54, 200), RGB(0, 255, 0));
        } else {
            QCOMPARE(F->ShownImage(), MessagePicture(Refused()));
        }
    }

    // A file too large for the memory left is as unreadable as one that cannot be opened: the
    // program goes on, and the scope keeps what it showed.
    void fileBeyondMemory() {
        const QString name = Dir->filePath(QStringLiteral("huge.txt"));
        {
            QFile huge(name);
            QVERIFY(huge.open(QIODevice::WriteOnly));
            QVERIFY(huge.resize(qint64(1) << 30)); // a gigabyte of nothing, costing no disk
        }
        const TArrSpectr shown = PeakSpectrum();
        F->Scope->SetSpectrum(shown);
        F->Scope->XB = 4;
        const QImage picture = F->ShownImage();
        {
            const MemoryLimit limit(256 * 1024 * 1024);
            if (!limit.Active)
                QSKIP("no memory limit can be set here");
            F->Scope->LoadSpectrumFile(name, QLatin1Char('\t'));
        }
        QCOMPARE(Dlg->MessageTexts(), QStringList{UnreadableError(name)});
        QCOMPARE(Dlg->Calls[0].MsgKind, TMsgKind::mtError);
        QVERIFY(F->Scope->Spectrum.SameArray(shown));
        QCOMPARE(F->Scope->XB, 4.0);
        QCOMPARE(F->Scope->XE, 0.0);
        QCOMPARE(F->ShownImage(), picture);
    }

private:
    std::unique_ptr<ScriptedDialogs> Dlg;
    std::unique_ptr<QTemporaryDir> Dir;
    std::unique_ptr<ScopeFixture> F;
};

QTEST_MAIN(TestSpectrFile)
#include "tst_spectrfile.moc"
