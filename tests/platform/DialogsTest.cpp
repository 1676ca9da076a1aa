#include "TestPlatform.h"

#include "Dialogs.h"

#include <QProcess>

void TestPlatform::scriptedRecordsAndAnswers() {
    ScriptedDialogs d;
    d.AnswerResult(TModalResult::mrNo);
    d.AnswerText(QStringLiteral("250"));
    d.AnswerCancel();
    d.AnswerText(QStringLiteral("/tmp/in.spc"));
    d.AnswerText(QStringLiteral("/tmp/out.spc"));
    d.AnswerText(QStringLiteral("/tmp/pic.jpg"));
    d.AnswerColor(RGB(1, 2, 3));
    d.AnswerCancel();

    Dialogs& dialogs = d;
    QCOMPARE(dialogs.Message(TMsgKind::mtConfirmation, QStringLiteral("Replace?"),
                             TMsgButtons::mbYesNo, QStringLiteral("Cap")),
             TModalResult::mrNo);
    QCOMPARE(dialogs.InputText(QStringLiteral("Points"), QStringLiteral("How many"),
                               QStringLiteral("50")),
             std::optional<QString>(QStringLiteral("250")));
    QCOMPARE(dialogs.InputText(QStringLiteral("Points"), QStringLiteral("Again"), QString()),
             std::nullopt);
    QCOMPARE(dialogs.OpenFile(QStringLiteral("S (*.spc)|*.spc"), QStringLiteral("/tmp"),
                              QStringLiteral("Open")),
             std::optional<QString>(QStringLiteral("/tmp/in.spc")));
    QCOMPARE(dialogs.SaveFile(QStringLiteral("S|*.spc"), QString(), QStringLiteral("spc"),
                              QStringLiteral("Save")),
             std::optional<QString>(QStringLiteral("/tmp/out.spc")));
    QCOMPARE(dialogs.SavePicture(QStringLiteral("JPEG|*.jpg"), QStringLiteral("/pics")),
             std::optional<QString>(QStringLiteral("/tmp/pic.jpg")));
    QCOMPARE(dialogs.ChooseColor(RGB(255, 0, 16)), std::optional<TColor>(RGB(1, 2, 3)));
    QCOMPARE(dialogs.ChooseColor(clWhite), std::nullopt);
    QVERIFY(d.Answers.empty());

    QCOMPARE(d.Calls.size(), std::size_t(8));
    using K = ScriptedDialogs::Kind;
    const auto& c = d.Calls;
    QCOMPARE(c[0].What, K::Message);
    QCOMPARE(c[0].MsgKind, TMsgKind::mtConfirmation);
    QCOMPARE(c[0].Buttons, TMsgButtons::mbYesNo);
    QCOMPARE(c[0].Text, QStringLiteral("Replace?"));
    QCOMPARE(c[0].Caption, QStringLiteral("Cap"));
    QCOMPARE(c[1].What, K::InputText);
    QCOMPARE(c[1].Caption, QStringLiteral("Points"));
    QCOMPARE(c[1].Text, QStringLiteral("How many"));
    QCOMPARE(c[1].Initial, QStringLiteral("50"));
    QCOMPARE(c[3].What, K::OpenFile);
    QCOMPARE(c[3].Filter, QStringLiteral("S (*.spc)|*.spc"));
    QCOMPARE(c[3].Initial, QStringLiteral("/tmp"));
    QCOMPARE(c[3].Caption, QStringLiteral("Open"));
    QCOMPARE(c[4].What, K::SaveFile);
    QCOMPARE(c[4].DefaultExt, QStringLiteral("spc"));
    QCOMPARE(c[4].Caption, QStringLiteral("Save"));
    QCOMPARE(c[5].What, K::SavePicture);
    QCOMPARE(c[5].Filter, QStringLiteral("JPEG|*.jpg"));
    QCOMPARE(c[5].Initial, QStringLiteral("/pics"));
    QCOMPARE(c[6].What, K::ChooseColor);
    QCOMPARE(c[6].Initial, QStringLiteral("#ff0010"));
    QCOMPARE(c[7].Initial, QStringLiteral("#ffffff"));
    QCOMPARE(d.MessageTexts(), QStringList{QStringLiteral("Replace?")});
}

void TestPlatform::scriptedMessagesWithOkNeedNoAnswer() {
    ScriptedDialogs d;
    Dialogs& dialogs = d;
    d.AnswerResult(TModalResult::mrYes); // meant for the Yes/No box, not the OK ones
    QCOMPARE(dialogs.Message(TMsgKind::mtPlain, QString::fromUtf8("Не могу")), TModalResult::mrOk);
    QCOMPARE(dialogs.Message(TMsgKind::mtError, QStringLiteral("Bad"), TMsgButtons::mbOK),
             TModalResult::mrOk);
    QCOMPARE(d.Answers.size(), std::size_t(1));
    QCOMPARE(dialogs.Message(TMsgKind::mtWarning, QStringLiteral("Sure?"), TMsgButtons::mbYesNo),
             TModalResult::mrYes);
    QCOMPARE(d.MessageTexts(), (QStringList{QString::fromUtf8("Не могу"), QStringLiteral("Bad"),
                                            QStringLiteral("Sure?")}));
    QCOMPARE(d.Calls[1].MsgKind, TMsgKind::mtError);
}

void TestPlatform::scriptedMissingAnswerIsFatal() {
    // The helper asks for a text with nothing queued; it must die at once, naming the call.
    QProcess helper;
    helper.start(QStringLiteral(WL_DIALOGS_FATAL_HELPER), {});
    QVERIFY(helper.waitForStarted());
    QVERIFY(helper.waitForFinished(60000));
    QVERIFY(helper.exitStatus() == QProcess::CrashExit || helper.exitCode() != 0);
    const QString err = QString::fromUtf8(helper.readAllStandardError());
    QVERIFY2(err.contains(QLatin1String("no answer queued")), qPrintable(err));
    QVERIFY2(err.contains(QLatin1String("text input")), qPrintable(err));
    QVERIFY2(!helper.readAllStandardOutput().contains("returned"), "the call returned");
}

void TestPlatform::qtFilter_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("anyCase");
    QTest::newRow("two entries") << "A (*.x)|*.X|B|*.b"
                                 << "A (*.x) (*.X);;B (*.b)"
                                 << "A (*.x) (*.[xX]);;B (*.[bB])";
    QTest::newRow("several patterns") << "Text (*.txt)|*.txt;*.log"
                                      << "Text (*.txt) (*.txt *.log)"
                                      << "Text (*.txt) (*.[tT][xX][tT] *.[lL][oO][gG])";
    QTest::newRow("system form") << "Graphics files (*.jpg)|*.JPG"
                                 << "Graphics files (*.jpg) (*.JPG)"
                                 << "Graphics files (*.jpg) (*.[jJ][pP][gG])";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
    QTest::newRow("name without pattern") << "All"
                                          << "All (*)"
                                          << "All (*)";
    QTest::newRow("trailing bar") << "JPEG|*.jpg|"
                                  << "JPEG (*.jpg)"
                                  << "JPEG (*.[jJ][pP][gG])";
    QTest::newRow("digits and sets stay") << "D|*.mp3;*.[ab]"
                                          << "D (*.mp3 *.[ab])"
                                          << "D (*.[mM][pP]3 *.[ab])";
    QTest::newRow("Cyrillic name")
        << QString::fromUtf8("Спектр|*.spc") << QString::fromUtf8("Спектр (*.spc)")
        << QString::fromUtf8("Спектр (*.[sS][pP][cC])");
}

void TestPlatform::qtFilter() {
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    QFETCH(QString, anyCase);
    QCOMPARE(QtDialogs::QtFilter(filter), expected);
    QCOMPARE(QtDialogs::AnyCaseQtFilter(filter), anyCase);
}
