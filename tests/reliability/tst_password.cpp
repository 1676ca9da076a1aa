// The password's road through a whole session: typed into the client window, sent to the
// server at login, and nowhere else. A session that logs in (once refused), polls until a
// spectrum is complete, records an oscillogram, saves and exports the spectrum, opens the
// spreadsheet program, meets failures and message boxes, and loses its server; after every
// step every text the windows hold is searched for the password, and at the end every file
// the session wrote, every message the program logged, every dialog it opened, and the
// command line and environment of the program it started.

#include "ClientMatchers.h"
#include "Common.h"
#include "Cp1251.h"
#include "Dialogs.h"
#include "Main.h"
#include "ProgramWindows.h"
#include "Rec1.h"
#include "SimProcess.h"
#include "TextFormat.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QMenu>
#include <QMetaProperty>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <mutex>

namespace {

// Cyrillic and Latin letters, a digit and a sign: each encoding of it is distinct.
const QString Password = QStringLiteral("Тайна-7qZx!");

// The forms the password could take in bytes.
QList<QByteArray> Encodings(const QString& text) {
    QByteArray le, be;
    for (const QChar c : text) {
        const char lo = char(c.unicode() & 0xff), hi = char(c.unicode() >> 8);
        le.append(lo).append(hi);
        be.append(hi).append(lo);
    }
    return {text.toUtf8(), ToCp1251(text), le, be};
}

bool HoldsPassword(const QByteArray& bytes) {
    for (const QByteArray& form : Encodings(Password))
        if (bytes.contains(form))
            return true;
    return false;
}

bool IsZip(const QByteArray& bytes) {
    return bytes.startsWith("PK\x03\x04");
}

// The members of a zip file (a workbook), unpacked; empty when unzip cannot read it.
QList<QPair<QString, QByteArray>> ZipMembers(const QString& file) {
    QList<QPair<QString, QByteArray>> members;
    QProcess list;
    list.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), file});
    if (!list.waitForFinished(20000) || list.exitCode() != 0)
        return members;
    const QStringList names =
        QString::fromUtf8(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    for (const QString& name : names) {
        QProcess extract;
        extract.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, name});
        if (extract.waitForFinished(20000) && extract.exitCode() == 0)
            members.append({name, extract.readAllStandardOutput()});
    }
    return members;
}

// Everything the program logs through Qt while one lives, passed on as well.
class TMessageLog {
public:
    TMessageLog() {
        const std::lock_guard<std::mutex> guard(Lock);
        Texts.clear();
        Previous = qInstallMessageHandler(Record);
    }
    ~TMessageLog() { qInstallMessageHandler(Previous); }
    TMessageLog(const TMessageLog&) = delete;
    TMessageLog& operator=(const TMessageLog&) = delete;

    static QStringList Messages() {
        const std::lock_guard<std::mutex> guard(Lock);
        return Texts;
    }

private:
    static void Record(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        {
            const std::lock_guard<std::mutex> guard(Lock);
            Texts << text;
        }
        if (Previous)
            Previous(type, context, text);
    }
    static inline std::mutex Lock;
    static inline QStringList Texts;
    static inline QtMessageHandler Previous = nullptr;
};

} // namespace

class TestPassword : public QObject {
    Q_OBJECT
    ScriptedDialogs Dialogs; // a real dialog would hang the headless run
    std::unique_ptr<QTemporaryDir> Work;
    QStringList Leaks;         // where the password was found
    QStringList PasswordEdits; // edits that hide what they hold, by name
    struct TSaved {
        const char* Name;
        bool Set;
        QByteArray Value;
    };
    std::vector<TSaved> Saved;
    QString SavedCurrent;

    QString Path(const QString& name) const { return Work->filePath(name); }

    void Check(const QString& where, const QString& text) {
        if (text.contains(Password))
            Leaks << where + QStringLiteral(": ") + text.left(200);
    }
    void Check(const QString& where, const QByteArray& bytes) {
        if (HoldsPassword(bytes))
            Leaks << where;
    }

    // Every text property of every object of the program's windows: texts, titles, tool
    // tips, status tips, accessible names, the actions of every menu; the items of lists and
    // tabs; the operations log, both status panels and the oscillographs' titles.
    void CheckWindows(TProgramWindows& w, const QString& step) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            QList<QObject*> objects = top->findChildren<QObject*>();
            objects.prepend(top);
            for (QObject* o : objects) {
                const QString where = step + QStringLiteral(" / ") +
                                      QString::fromLatin1(o->metaObject()->className()) +
                                      QStringLiteral(" ") + o->objectName();
                const auto* edit = qobject_cast<QLineEdit*>(o);
                const bool hides = edit && edit->echoMode() == QLineEdit::Password;
                if (hides && !PasswordEdits.contains(o->objectName()))
                    PasswordEdits << o->objectName();
                const QMetaObject* meta = o->metaObject();
                for (int i = 0; i < meta->propertyCount(); ++i) {
                    const QMetaProperty p = meta->property(i);
                    // What a password edit holds, whole or selected, is the password; what
                    // it shows (displayText) is checked.
                    const QByteArray name(p.name());
                    if (hides && (name == "text" || name == "selectedText"))
                        continue;
                    const QVariant v = p.read(o);
                    if (v.metaType().id() == QMetaType::QStringList)
                        Check(where + "." + p.name(), v.toStringList().join('\n'));
                    else if (v.canConvert<QString>())
                        Check(where + "." + p.name(), v.toString());
                }
                if (const auto* box = qobject_cast<QComboBox*>(o))
                    for (int i = 0; i < box->count(); ++i)
                        Check(where + " item", box->itemText(i));
                if (const auto* tabs = qobject_cast<QTabWidget*>(o))
                    for (int i = 0; i < tabs->count(); ++i)
                        Check(where + " tab", tabs->tabText(i) + tabs->tabToolTip(i));
            }
        }
        Check(step + " / log", MemoLines(w.Client.Memo1).join('\n'));
        Check(step + " / status 0", w.Client.StatusText(TStatusPanel::Connection));
        Check(step + " / status 1", w.Client.StatusText(TStatusPanel::Operation));
        if (w.Console.FloatingOscillograph())
            Check(step + " / floating oscillograph", w.Console.FloatingOscillograph()->Title);
        Check(step + " / history oscillograph", w.Console.HarmonicHistory()->Title);
    }

    // Every file under the work folder, which is also the temporary folder, the current
    // folder and the home of the session; a workbook member by member.
    QStringList CheckFiles() {
        QStringList files;
        QDirIterator it(Work->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString name = it.next();
            files << QFileInfo(name).fileName();
            QFile file(name);
            if (!file.open(QIODevice::ReadOnly)) {
                Leaks << QStringLiteral("unreadable file ") + name;
                continue;
            }
            const QByteArray bytes = file.readAll();
            Check(QStringLiteral("file ") + name, bytes);
            if (IsZip(bytes)) {
                const auto members = ZipMembers(name);
                if (members.isEmpty())
                    Leaks << QStringLiteral("unreadable workbook ") + name;
                for (const auto& [member, content] : members)
                    Check(QStringLiteral("file ") + name + QStringLiteral(" member ") + member,
                          content);
            }
        }
        return files;
    }

    // The spreadsheet program: a script that writes down its command line and environment.
    QString SpreadsheetScript() {
        QString path = Path(QStringLiteral("bin/spreadsheet"));
        QFile script(path);
        if (!script.open(QIODevice::WriteOnly))
            return {};
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "{ printf 'argument %%s\\n' \"$0\" \"$@\"; env; } > '%1'\n")
                         .arg(Path(QStringLiteral("spawned/run.txt")))
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    static QAction* Item(QMenu* menu, const char* name) {
        return menu ? menu->findChild<QAction*>(QLatin1String(name)) : nullptr;
    }

    // Sets the variable for the session, and what it was before for cleanup() to restore.
    void Keep(const char* name, const QString& value) {
        Saved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        qputenv(name, QFile::encodeName(value));
    }

private slots:
    void init() {
        ResetDecimalSeparator();
        Dialogs.Calls.clear();
        Dialogs.Answers.clear();
        Leaks.clear();
        Work = std::make_unique<QTemporaryDir>();
        QVERIFY(Work->isValid());
        for (const char* dir : {"tmp", "bin", "home", "spawned"})
            QVERIFY(QDir(Work->path()).mkpath(QLatin1String(dir)));
        // Whatever the program writes, wherever it is meant to go, lands in the work folder.
        Saved.clear();
        Keep("TMPDIR", Path("tmp"));
        Keep("HOME", Path("home"));
        Keep("XDG_CONFIG_HOME", Path("home/.config"));
        Keep("XDG_CACHE_HOME", Path("home/.cache"));
        Keep("XDG_DATA_HOME", Path("home/.local/share"));
        Keep("WINGLOAD_SPREADSHEET", SpreadsheetScript());
        SavedCurrent = QDir::currentPath();
        QDir::setCurrent(Work->path());
    }
    void cleanup() {
        QDir::setCurrent(SavedCurrent);
        for (const TSaved& s : Saved)
            if (s.Set)
                qputenv(s.Name, s.Value);
            else
                qunsetenv(s.Name);
        Work.reset();
    }

    // The search itself finds the password in each form it could be written in.
    void searchFindsEveryForm() {
        for (const QByteArray& form : Encodings(Password))
            QVERIFY(HoldsPassword("before " + form + " after"));
        QVERIFY(!HoldsPassword(ToCp1251(QStringLiteral("Тайна-7qZx"))));
        QCOMPARE(Encodings(Password).size(), 4);
    }

    void passwordReachesOnlyTheServer() {
        const TMessageLog log;
        qInfo("session under watch"); // the log takes what Qt is given

        SimProcess sim;
        sim.Password = Password;
        QVERIFY(sim.Start());
        TProgramWindows w(Dialogs);
        w.OnReading = [&] {
            Check(QStringLiteral("log of a reading"), MemoLines(w.Client.Memo1).join('\n'));
        };
        CheckWindows(w, "start");

        // A mistyped password first: the server refuses it.
        FillForm(w.Client, sim.Port, SimProcess::User(), Password + "0");
        w.Client.Button1Click();
        QCOMPARE(w.Client.StatusText(TStatusPanel::Operation),
                 QString("Сервер отказал в подключении"));
        CheckWindows(w, "refused");

        FillForm(w.Client, sim.Port, SimProcess::User(), Password);
        w.Client.Button1Click();
        QVERIFY(LoggedIn(w.Client));
        QCOMPARE(w.Client.edPSW->text(), Password);                 // the field holds it...
        QVERIFY(!w.Client.edPSW->displayText().contains(Password)); // ...and hides it
        // A user who selects the field and copies it puts nothing of it on the clipboard.
        w.Client.edPSW->selectAll();
        w.Client.edPSW->copy();
        Check(QStringLiteral("clipboard"), QGuiApplication::clipboard()->text());
        CheckWindows(w, "logged in");

        // Closing while online, and a timer period that is no number: two message boxes.
        QVERIFY(!w.Client.close());
        w.Client.edTimerValue->setText("abc");
        QCOMPARE(Dialogs.MessageTexts().size(), 2);

        // An oscillogram of 30 points, saved when it is complete, and a full spectrum window.
        Dialogs.AnswerText("30");
        QVERIFY(Item(w.Console.FloatingOscillograph()->Menu.get(), "M_SET_PNT"));
        Item(w.Console.FloatingOscillograph()->Menu.get(), "M_SET_PNT")->trigger();
        Item(w.Console.FloatingOscillograph()->Menu.get(), "M_RUN_PNT")->trigger();
        Dialogs.AnswerText(Path("oscillogram"));
        w.StartPolling();
        QTRY_VERIFY_WITH_TIMEOUT(w.Readings >= 405, 120000);
        w.StopPolling();
        CheckWindows(w, "spectrum complete");
        QVERIFY(QFile::exists(Path("oscillogram.txt")));

        // The spectrum saved, drawn to a picture, exported and shown in the spreadsheet
        // program; then an export whose program cannot be found, which says so.
        TSpectrScope& scope = *w.Console.SpectrumView();
        Dialogs.AnswerText(Path("spectrum.txt"));
        QVERIFY(TSpectrScope::FindPopupItem(scope.Menu.get(), "mSaveToFileAS"));
        TSpectrScope::FindPopupItem(scope.Menu.get(), "mSaveToFileAS")->trigger();
        Dialogs.AnswerText(Path("spectrum.jpg"));
        TSpectrScope::FindPopupItem(scope.Menu.get(), "mSaveImgToFile")->trigger();
        TSpectrScope::FindPopupItem(scope.Menu.get(), "mExcel")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Path("spawned/run.txt")), 20000);
        const QString spreadsheet = qEnvironmentVariable("WINGLOAD_SPREADSHEET");
        qputenv("WINGLOAD_SPREADSHEET", QFile::encodeName(Path("bin/missing")));
        const qsizetype before = Dialogs.MessageTexts().size();
        TSpectrScope::FindPopupItem(scope.Menu.get(), "mExcel")->trigger();
        QCOMPARE(Dialogs.MessageTexts().size(), before + 1);
        qputenv("WINGLOAD_SPREADSHEET", QFile::encodeName(spreadsheet));
        CheckWindows(w, "exported");

        // The server goes away while the client polls; connecting again fails.
        w.StartPolling();
        const int readings = w.Readings;
        QTRY_VERIFY_WITH_TIMEOUT(w.Readings >= readings + 5, 20000);
        ::kill(pid_t(sim.ProcessId()), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(!w.Client.TCPClient->Connected(), 20000);
        CheckWindows(w, "server gone");
        w.Client.Button1Click();
        QCOMPARE(w.Client.StatusText(TStatusPanel::Operation),
                 QString("Сервер не отвечает на запрос: Connect"));
        w.StopPolling();
        CheckWindows(w, "connect failed");

        // Every status the polling showed, every message box and file dialog.
        Check(QStringLiteral("statuses"), w.TickStatuses.join('\n'));
        for (const ScriptedDialogs::Call& c : Dialogs.Calls)
            Check(QStringLiteral("dialog"),
                  QStringList{c.Text, c.Caption, c.Filter, c.Initial, c.DefaultExt}.join('\n'));
        QVERIFY(TMessageLog::Messages().contains(QStringLiteral("session under watch")));
        Check(QStringLiteral("program's messages"), TMessageLog::Messages().join('\n'));
        // This process's command line, and its environment as it is now, which the programs
        // it starts inherit.
        QFile commandLine(QStringLiteral("/proc/self/cmdline"));
        QVERIFY(commandLine.open(QIODevice::ReadOnly));
        Check(QStringLiteral("command line"), commandLine.readAll());
        Check(QStringLiteral("environment"),
              QProcessEnvironment::systemEnvironment().toStringList().join('\n'));
        // The spreadsheet program's command line and environment are in spawned/run.txt.
        const QStringList files = CheckFiles();
        for (const char* written : {"oscillogram.txt", "spectrum.txt", "spectrum.jpg", "run.txt"})
            QVERIFY2(files.contains(QLatin1String(written)), qPrintable(files.join(", ")));
        QVERIFY2(std::any_of(files.begin(), files.end(),
                             [](const QString& f) { return f.endsWith(".xlsx"); }),
                 qPrintable(files.join(", ")));
        QCOMPARE(PasswordEdits, QStringList{"edPSW"});
        QVERIFY2(Leaks.isEmpty(), qPrintable(Leaks.join('\n')));
    }
};

QTEST_MAIN(TestPassword)
#include "tst_password.moc"
