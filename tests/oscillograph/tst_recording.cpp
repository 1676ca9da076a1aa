// Recording points into an oscillogram file: dialogs, the state machine and the file itself.

#include "Oscillograph02.h"

#include "Cp1251.h"
#include "Dialogs.h"
#include "OscTitleLabel.h"
#include "TextFormat.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>

namespace {

QAction* MenuItem(TOscillograph& osc, const char* name) {
    return osc.Menu->findChild<QAction*>(QString::fromLatin1(name));
}

QByteArray ReadAll(const QString& name) {
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Lines of a file that must end every line with CR LF.
QList<QByteArray> CrLfLines(const QByteArray& bytes) {
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

int SaveCalls(const ScriptedDialogs& d) {
    int n = 0;
    for (const ScriptedDialogs::Call& c : d.Calls)
        n += c.What == ScriptedDialogs::Kind::SaveFile ? 1 : 0;
    return n;
}

} // namespace

class TestRecording : public QObject {
    Q_OBJECT

private slots:
    void init() {
        SetDecimalSeparator(QLatin1Char('.'));
        Parent = std::make_unique<QWidget>();
        Dlg = std::make_unique<ScriptedDialogs>();
        Dir = std::make_unique<QTemporaryDir>();
        QVERIFY(Dir->isValid());
        Osc = std::make_unique<TOscillograph>(Parent.get(), TRect{0, 0, 300, 200}, *Dlg);
        Osc->SetTitle(QStringLiteral("Виброметр 1"));
    }
    void cleanup() {
        Osc.reset();
        Dir.reset();
        Dlg.reset();
        Parent.reset();
        ResetDecimalSeparator();
    }

    void twoHundredPoints() {
        const QString name = Dir->filePath(QStringLiteral("osc.txt"));
        MenuItem(*Osc, "M_RUN_PNT")->trigger();
        QVERIFY(Osc->GetRecording());
        QCOMPARE(Osc->GetRecordedCount(), 0); // armed: nothing recorded before the first sample
        for (int i = 0; i < 199; ++i) {
            Osc->AddValue(i * 0.5);
            Osc->Repaint();
        }
        QCOMPARE(SaveCalls(*Dlg), 0);
        QCOMPARE(Osc->GetRecordedCount(), 199);
        Dlg->AnswerText(name);
        Osc->AddValue(99.5); // the 200th sample ends the recording
        QVERIFY(!Osc->GetRecording());
        QVERIFY(!Osc->GetTitleLabel()->RecordingMarkShown());
        QCOMPARE(SaveCalls(*Dlg), 0);      // not inside the reading that ended it
        QCoreApplication::processEvents(); // the save dialog opens from the event loop
        QCOMPARE(SaveCalls(*Dlg), 1);
        QVERIFY(!Osc->GetRecording());
        QCOMPARE(Osc->GetRecordedCount(), 0);
        QVERIFY(Osc->GetRecordLines()->isEmpty());
        const QByteArray bytes = ReadAll(name);
        const QList<QByteArray> lines = CrLfLines(bytes);
        QCOMPARE(lines.size(), 203);
        QVERIFY(bytes.endsWith("\r\n"));
        for (const QByteArray& l : lines)
            QVERIFY(l.endsWith('\r'));
        QCOMPARE(lines[2],
                 QByteArray("// \xD2\xEE\xF7\xEA\xE0\t\xC7\xED\xE0\xF7\xE5\xED\xE8\xE5\r"));
        QCOMPARE(lines[3], QByteArray("   0\t0\r"));
        QCOMPARE(lines[4], QByteArray("   1\t0.5\r"));
        QCOMPARE(lines[202], QByteArray("   199\t99.5\r"));
        QVERIFY(Dlg->MessageTexts().isEmpty());
        // The next samples are not recorded.
        Osc->AddValue(1);
        QVERIFY(!Osc->GetRecording());
        QCOMPARE(Osc->GetRecordedCount(), 0);
    }

    void headerBytes() {
        const QString name = Dir->filePath(QStringLiteral("h.txt"));
        Osc->RecordPoints = 2;
        MenuItem(*Osc, "M_RUN_PNT")->trigger();
        const QDateTime before = QDateTime::currentDateTime();
        Osc->AddValue(1);
        const QDateTime after = QDateTime::currentDateTime();
        Dlg->AnswerText(name);
        Osc->AddValue(2);
        QCoreApplication::processEvents(); // the save dialog opens from the event loop
        const QList<QByteArray> lines = CrLfLines(ReadAll(name));
        QCOMPARE(lines.size(), 5);
        // "// Осциллограмма :   Виброметр 1" in Windows-1251.
        QCOMPARE(lines[0], QByteArray("// \xCE\xF1\xF6\xE8\xEB\xEB\xEE\xE3\xF0\xE0\xEC\xEC\xE0 :   "
                                      "\xC2\xE8\xE1\xF0\xEE\xEC\xE5\xF2\xF0 1\r"));
        const QString dateLine = FromCp1251(lines[1].chopped(1));
        const QString prefix = QStringLiteral("// Дата и время записи : ");
        QVERIFY(dateLine == prefix + DateTimeToStr(before) ||
                dateLine == prefix + DateTimeToStr(after));
    }

    void pointLines_data() {
        QTest::addColumn<QChar>("sep");
        QTest::newRow("comma") << QChar(',');
        QTest::newRow("point") << QChar('.');
    }
    void pointLines() {
        QFETCH(QChar, sep);
        SetDecimalSeparator(sep);
        const QString name = Dir->filePath(QStringLiteral("p.txt"));
        Osc->RecordPoints = 4;
        MenuItem(*Osc, "M_RUN_PNT")->trigger();
        Osc->AddValue(1.25);
        Osc->AddValue(-0.5);
        Osc->AddValue(3);
        Dlg->AnswerText(name);
        Osc->AddValue(0.000125);
        QCoreApplication::processEvents(); // the save dialog opens from the event loop
        const QList<QByteArray> lines = CrLfLines(ReadAll(name));
        QCOMPARE(lines.size(), 7);
        const QByteArray s(1, char(sep.unicode()));
        QCOMPARE(lines[3], "   0\t1" + s + "25\r");
        QCOMPARE(lines[4], "   1\t-0" + s + "5\r");
        QCOMPARE(lines[5], QByteArray("   2\t3\r"));
        QCOMPARE(lines[6], "   3\t0" + s + "000125\r");
    }

    void shortCountsEndAtSecondPoint_data() {
        QTest::addColumn<QString>("count");
        QTest::newRow("one") << QStringLiteral("1");
        QTest::newRow("zero") << QStringLiteral("0");
        QTest::newRow("negative") << QStringLiteral("-7");
    }
    void shortCountsEndAtSecondPoint() {
        QFETCH(QString, count);
        Dlg->AnswerText(count);
        MenuItem(*Osc, "M_SET_PNT")->trigger();
        QCOMPARE(Osc->RecordPoints, count.toInt());
        MenuItem(*Osc, "M_RUN_PNT")->trigger();
        Osc->AddValue(10);
        QCOMPARE(SaveCalls(*Dlg), 0); // the first point never ends a recording
        QVERIFY(Osc->GetRecording());
        const QString name = Dir->filePath(QStringLiteral("s.txt"));
        Dlg->AnswerText(name);
        Osc->AddValue(11);
        QCoreApplication::processEvents(); // the save dialog opens from the event loop
        QCOMPARE(SaveCalls(*Dlg), 1);
        const QList<QByteArray> lines = CrLfLines(ReadAll(name));
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[3], QByteArray("   0\t10\r"));
        QCOMPARE(lines[4], QByteArray("   1\t11\r"));
    }

    void loweringCountEndsAtNextSample() {
        Dlg->AnswerText(QStringLiteral("10"));
        MenuItem(*Osc, "M_SET_PNT")->trigger();
        MenuItem(*Osc, "M_RUN_PNT")->trigger();
        for (int i = 0; i < 5; ++i)
            Osc->AddValue(i);
        Dlg->AnswerText(QStringLiteral("3"));
        MenuItem(*Osc, "M_SET_PNT")->trigger();
        QVERIFY(Osc->GetRecording());
        QCOMPARE(Osc->GetRecordedCount(), 5);
        const QString name = Dir->filePath(QStringLiteral("l.txt"));
        Dlg->AnswerText(name);
        Osc->AddValue(5);
        QCoreApplication::processEvents(); // the save dialog opens from the event loop
        QCOMPARE(SaveCalls(*Dlg), 1);
        QVERIFY(!Osc->GetRecording());
        const QList<QByteArray> lines = CrLfLines(ReadAll(name));
        QCOMPARE(lines.size(), 9);
        QCOMPARE(lines[8], QByteArray("   5\t5\r"));
    }

    void countDialog() {
        Dlg->AnswerText(QStringLiteral("abc"));
        MenuItem(*Osc, "M_SET_PNT")->trigger();
        QCOMPARE(Dlg->Calls.size(), size_t(2));
        const ScriptedDialogs::Call& ask = Dlg->Calls[0];
        QCOMPARE(ask.What, ScriptedDialogs::Kind::InputText);
        QCOMPARE(ask.Caption, QStringLiteral("Новое число точек для записи в файл"));
        QCOMPARE(ask.Text, QStringLiteral("Текущее значение числа точек : 200"));
        QCOMPARE(ask.Initial, QString());
        const ScriptedDialogs::Call& msg = Dlg->Calls[1];
        QCOMPARE(msg.What, ScriptedDialogs::Kind::Message);
        QCOMPARE(msg.MsgKind, TMsgKind::mtInformation);
        QCOMPARE(msg.Buttons, TMsgButtons::mbOK);
        QCOMPARE(msg.Text, QStringLiteral("Не могу преобразовать введеный\r\nтекст в целое "
                                          "число ...\r\nЧисло точек осталось прежним.  "));
        QCOMPARE(Osc->RecordPoints, 200);

        Dlg->AnswerCancel();
        MenuItem(*Osc, "M_SET_PNT")->trigger();
        QCOMPARE(Dlg->Calls.size(), size_t(3)); // no message on cancel
        QCOMPARE(Osc->RecordPoints, 200);

        Dlg->AnswerText(QStringLiteral(" 35 "));
        MenuItem(*Osc, "M_SET_PNT")->trigger();
        QCOMPARE(Osc->RecordPoints, 35);
        Dlg->AnswerCancel();
        MenuItem(*Osc, "M_SET_PNT")->trigger();
        QCOMPARE(Dlg->Calls.back().Text, QStringLiteral("Текущее значение числа точек : 35"));
        QCOMPARE(Dlg->MessageTexts().size(), 1);
    }

    void saveDialogFilter() {
        Osc->RecordPoints = 2;
        MenuItem(*Osc, "M_RUN_PNT")->trigger();
        Osc->AddValue(1);
        Dlg->AnswerCancel();
        Osc->AddValue(2);
        QCoreApplication::processEvents(); // the save dialog opens from the event loop
        QCOMPARE(Dlg->Calls.size(), size_t(1));
        const ScriptedDialogs::Call& c = Dlg->Calls[0];
        QCOMPARE(c.What, ScriptedDialogs::Kind::SaveFile);
        QCOMPARE(c.Filter, QStringLiteral("Oscillogramma (*.txt)|*.TXT"));
        QCOMPARE(c.Initial, QString());
        QCOMPARE(c.DefaultExt, QString());
        // Cancelled: nothing written, no message, the recording is gone.
        QVERIFY(QDir(Dir->path()).entryList(QDir::Files).isEmpty());
        QVERIFY(!Osc->GetRecording());
        QCOMPARE(Osc->GetRecordedCount(), 0);
        QVERIFY(Osc->GetRecordLines()->isEmpty());
    }

    void extensionRule_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("upper TXT kept") << "osc.TXT"
                                        << "osc.TXT";
        QTest::newRow("mixed case kept") << "osc.TxT"
                                         << "osc.TxT";
        QTest::newRow("lower kept") << "osc.txt"
                                    << "osc.txt";
        QTest::newRow("no extension") << "osc"
                                      << "osc.txt";
        QTest::newRow("other extension") << "a.dat"
                                         << "a.dat.txt";
        QTest::newRow("dot in folder only") << "sub.d/osc"
                                            << "sub.d/osc.txt";
    }
    void extensionRule() {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QVERIFY(QDir(Dir->path()).mkpath(QStringLiteral("sub.d")));
        Osc->RecordPoints = 2;
        MenuItem(*Osc, "M_RUN_PNT")->trigger();
        Osc->AddValue(1);
        Dlg->AnswerText(Dir->filePath(chosen));
        Osc->AddValue(2);
        QCoreApplication::processEvents(); // the save dialog opens from the event loop
        QVERIFY(QFile::exists(Dir->filePath(written)));
        QCOMPARE(CrLfLines(ReadAll(Dir->filePath(written))).size(), 5);
        if (chosen != written)
            QVERIFY(!QFile::exists(Dir->filePath(chosen)));
    }

    void replacesExistingFile() {
        const QString name = Dir->filePath(QStringLiteral("r.txt"));
        {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(5000, 'x'));
        }
        Osc->RecordPoints = 2;
        MenuItem(*Osc, "M_RUN_PNT")->trigger();
        Osc->AddValue(1);
        Dlg->AnswerText(name);
        Osc->AddValue(2);
        QCoreApplication::processEvents(); // the save dialog opens from the event loop
        const QByteArray bytes = ReadAll(name);
        QVERIFY(!bytes.contains('x'));
        QCOMPARE(CrLfLines(bytes).size(), 5);
    }

    void writeFailureIsReported() {
        // A path under a regular file cannot be created, not even by root.
        const QString blocker = Dir->filePath(QStringLiteral("file.txt"));
        {
            QFile f(blocker);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QString name = blocker + QStringLiteral("/osc.txt");
        Osc->RecordPoints = 2;
        MenuItem(*Osc, "M_RUN_PNT")->trigger();
        Osc->AddValue(1);
        Dlg->AnswerText(name);
        Osc->AddValue(2);
        QCoreApplication::processEvents(); // the save dialog opens from the event loop
        QCOMPARE(Dlg->MessageTexts(),
                 QStringList{QStringLiteral("ОШИБКА ЗАПИСИ В ФАЙЛ : \r\n") + name});
        QCOMPARE(Dlg->Calls.back().MsgKind, TMsgKind::mtError);
        QCOMPARE(Dlg->Calls.back().Buttons, TMsgButtons::mbOK);
        QVERIFY(!Osc->GetRecording());
        QCOMPARE(Osc->GetRecordedCount(), 0);
        // The oscillograph goes on, and records again.
        Osc->AddValue(3);
        Osc->Repaint();
        QCOMPARE(Osc->Queue->Count, 3);
        const QString good = Dir->filePath(QStringLiteral("good.txt"));
        MenuItem(*Osc, "M_RUN_PNT")->trigger();
        Osc->AddValue(4);
        Dlg->AnswerText(good);
        Osc->AddValue(5);
        QCoreApplication::processEvents(); // the save dialog opens from the event loop
        QCOMPARE(CrLfLines(ReadAll(good)).size(), 5);
    }

    void clearHistoryDiscards() {
        MenuItem(*Osc, "M_RUN_PNT")->trigger();
        for (int i = 0; i < 3; ++i)
            Osc->AddValue(i);
        QCOMPARE(Osc->GetRecordedCount(), 3);
        Osc->ClearHistory();
        QVERIFY(!Osc->GetRecording());
        QCOMPARE(Osc->GetRecordedCount(), 0);
        QVERIFY(Osc->GetRecordLines()->isEmpty());
        QVERIFY(!Osc->GetTitleLabel()->RecordingMarkShown());
        QCOMPARE(Osc->GetTitleLabel()->text(), QStringLiteral("  Виброметр 1"));
        for (int i = 0; i < 300; ++i)
            Osc->AddValue(i);
        QVERIFY(Dlg->Calls.empty()); // no save dialog ever opened
    }

    void incrementModeRecordsRawSamples() {
        MenuItem(*Osc, "M_INC")->trigger();
        Osc->RecordPoints = 3;
        MenuItem(*Osc, "M_RUN_PNT")->trigger();
        Osc->AddValue(5);
        Osc->Repaint();
        Osc->AddValue(7);
        Osc->Repaint();
        QCOMPARE(Osc->ValueLabel->text(), QStringLiteral(" Текущее приращение :  2.000 "));
        const QString name = Dir->filePath(QStringLiteral("i.txt"));
        Dlg->AnswerText(name);
        Osc->AddValue(7.5);
        QCoreApplication::processEvents(); // the save dialog opens from the event loop
        const QList<QByteArray> lines = CrLfLines(ReadAll(name));
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines[3], QByteArray("   0\t5\r"));
        QCOMPARE(lines[4], QByteArray("   1\t7\r"));
        QCOMPARE(lines[5], QByteArray("   2\t7.5\r"));
    }

    void recordingMark() {
        QWidget* label = Osc->GetTitleLabel();
        const QColor aqua(0, 255, 255);
        QVERIFY(Osc->GetTitleLabel()->grab().toImage().pixelColor(15, 8) != aqua);
        MenuItem(*Osc, "M_RUN_PNT")->trigger();
        QVERIFY(Osc->GetTitleLabel()->RecordingMarkShown());
        QCOMPARE(Osc->GetTitleLabel()->text(), QStringLiteral("  Виброметр 1")); // caption kept
        const QImage marked = label->grab().toImage();
        QCOMPARE(marked.pixelColor(15, 8), aqua);
        QCOMPARE(marked.pixelColor(9, 8), aqua);
        QVERIFY(marked.pixelColor(23, 8) != aqua); // the box ends at x = 21
        // The mark's text starts at x = 26, in the label's own text colour.
        const QColor ink = label->palette().color(label->foregroundRole());
        bool inked = false;
        for (int y = 1; y < 15 && !inked; ++y)
            for (int x = 26; x < 60 && !inked; ++x)
                inked = marked.pixelColor(x, y) == ink;
        QVERIFY(inked);
        for (int y = 1; y < 15; ++y)
            for (int x = 2; x < 8; ++x)
                QVERIFY(marked.pixelColor(x, y) != ink);
        MenuItem(*Osc, "M_RUN_PNT")->trigger(); // a second start changes nothing
        QVERIFY(Osc->GetRecording());
        QCOMPARE(Osc->GetRecordedCount(), 0);
        Osc->RecordPoints = 2;
        Osc->AddValue(1);
        Dlg->AnswerCancel();
        Osc->AddValue(2);                  // ends the recording: the title comes back
        QCoreApplication::processEvents(); // the save dialog opens from the event loop
        QVERIFY(!Osc->GetTitleLabel()->RecordingMarkShown());
        QVERIFY(label->grab().toImage().pixelColor(15, 8) != aqua);
    }

    void readingsDuringSaveDialog() {
        const QString name = Dir->filePath(QStringLiteral("m.txt"));
        Osc->RecordPoints = 3;
        MenuItem(*Osc, "M_RUN_PNT")->trigger();
        Osc->AddValue(1);
        Osc->AddValue(2);
        bool recordingWhileOpen = true;
        Dlg->WhileSaveOpen = [&] {
            recordingWhileOpen = Osc->GetRecording();
            for (int i = 0; i < 5; ++i) {
                Osc->AddValue(100 + i);
                Osc->Repaint();
            }
        };
        Dlg->AnswerText(name);
        Osc->AddValue(3);
        QCoreApplication::processEvents(); // the save dialog opens from the event loop
        QVERIFY(!recordingWhileOpen);
        QCOMPARE(Osc->Queue->Count, 8); // the readings themselves were taken
        const QList<QByteArray> lines = CrLfLines(ReadAll(name));
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines[5], QByteArray("   2\t3\r"));
        QVERIFY(!Osc->GetRecording());
        QCOMPARE(Osc->GetRecordedCount(), 0);
        QVERIFY(Osc->GetRecordLines()->isEmpty());
    }

    // Between the reading that ends a recording and its save dialog, a new recording may start
    // and the oscillograph may even be freed: the file holds the first recording only, and a
    // freed oscillograph asks nothing.
    void recordingAgainBeforeTheDialogOpens() {
        const QString name = Dir->filePath(QStringLiteral("a.txt"));
        Osc->RecordPoints = 2;
        MenuItem(*Osc, "M_RUN_PNT")->trigger();
        Osc->AddValue(1);
        Osc->AddValue(2);
        MenuItem(*Osc, "M_RUN_PNT")->trigger();
        Osc->AddValue(50);
        QVERIFY(Osc->GetRecording());
        Dlg->AnswerText(name);
        QCoreApplication::processEvents();
        QCOMPARE(SaveCalls(*Dlg), 1);
        const QList<QByteArray> lines = CrLfLines(ReadAll(name));
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[4], QByteArray("   1\t2\r"));
        QVERIFY(Osc->GetRecording()); // the second goes on
        QCOMPARE(Osc->GetRecordedCount(), 1);
    }
    void freedBeforeTheDialogOpens() {
        Osc->RecordPoints = 2;
        MenuItem(*Osc, "M_RUN_PNT")->trigger();
        Osc->AddValue(1);
        Osc->AddValue(2);
        Osc.reset();
        QCoreApplication::processEvents();
        QVERIFY(Dlg->Calls.empty());
    }

    // Two recordings that end with the same reading (the floating oscillograph's and the
    // harmonic history's) have their save dialogs one after the other, in the order the
    // recordings ended: a modal dialog runs the event loop, and a second dialog opened from
    // it would lie over the first, so the user would name the later recording first.
    void twoRecordingsEndingTogether() {
        TOscillograph second(Parent.get(), TRect{0, 0, 300, 200}, *Dlg);
        Osc->RecordPoints = 2;
        second.RecordPoints = 2;
        MenuItem(*Osc, "M_RUN_PNT")->trigger();
        MenuItem(second, "M_RUN_PNT")->trigger();
        Osc->AddValue(1);
        second.AddValue(10);
        int open = 0;
        int mostOpen = 0;
        Dlg->WhileSaveOpen = [&] {
            mostOpen = std::max(mostOpen, ++open);
            // A modal dialog's event loop delivers the calls queued before it opened.
            QCoreApplication::sendPostedEvents();
            --open;
        };
        auto noHook = qScopeGuard([&] { Dlg->WhileSaveOpen = nullptr; });
        const QString first = Dir->filePath(QStringLiteral("first.txt"));
        const QString later = Dir->filePath(QStringLiteral("later.txt"));
        Dlg->AnswerText(first);
        Dlg->AnswerText(later);
        Osc->AddValue(2); // one reading ends both recordings
        second.AddValue(20);
        QCoreApplication::processEvents();
        QCOMPARE(SaveCalls(*Dlg), 2);
        QCOMPARE(mostOpen, 1);
        QCOMPARE(CrLfLines(ReadAll(first)).value(4), QByteArray("   1\t2\r"));
        QCOMPARE(CrLfLines(ReadAll(later)).value(4), QByteArray("   1\t20\r"));
    }

    // A save that waits for the open dialog is dropped with its oscillograph.
    void waitingSaveDroppedWithItsOscillograph() {
        auto second = std::make_unique<TOscillograph>(Parent.get(), TRect{0, 0, 300, 200}, *Dlg);
        Osc->RecordPoints = 2;
        second->RecordPoints = 2;
        MenuItem(*Osc, "M_RUN_PNT")->trigger();
        MenuItem(*second, "M_RUN_PNT")->trigger();
        Osc->AddValue(1);
        second->AddValue(10);
        Dlg->WhileSaveOpen = [&] {
            QCoreApplication::sendPostedEvents(); // the second save now waits
            second.reset();
        };
        auto noHook = qScopeGuard([&] { Dlg->WhileSaveOpen = nullptr; });
        const QString name = Dir->filePath(QStringLiteral("only.txt"));
        Dlg->AnswerText(name);
        Osc->AddValue(2);
        second->AddValue(20);
        QCoreApplication::processEvents();
        QCOMPARE(SaveCalls(*Dlg), 1);
        QCOMPARE(CrLfLines(ReadAll(name)).value(4), QByteArray("   1\t2\r"));
    }

    void freeWhileRecording() {
        MenuItem(*Osc, "M_RUN_PNT")->trigger();
        Osc->AddValue(1);
        Osc->AddValue(2);
        Osc.reset(); // the lines go with the oscillograph; no dialog
        QVERIFY(Dlg->Calls.empty());
    }

private:
    std::unique_ptr<QWidget> Parent;
    std::unique_ptr<ScriptedDialogs> Dlg;
    std::unique_ptr<QTemporaryDir> Dir;
    std::unique_ptr<TOscillograph> Osc;
};

QTEST_MAIN(TestRecording)
#include "tst_recording.moc"
