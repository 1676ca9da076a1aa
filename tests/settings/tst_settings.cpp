// The settings kept between runs: each setting changed in the windows comes back in the next
// run's windows, the password never reaches the file, a first start and a damaged file give
// the windows' own defaults, and a place off every screen is not used; the spectrogram window,
// made when first opened, comes back to its place, which a run without it leaves as it was.

#include "Common.h"
#include "Dialogs.h"
#include "Main.h"
#include "Program.h"
#include "Settings.h"
#include "SpectrogramForm.h"
#include "UserApp01Main.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

TProgramOptions RunOptions(Dialogs& dialogs, bool stored) {
    TProgramOptions options;
    options.UseDialogs = &dialogs;
    options.StoredSettings = stored;
    return options;
}

// One run's windows, made as the program makes them: with the stored settings put into them,
// or (stored false) as the windows make themselves.
struct TWindows {
    TWindows(Dialogs& dialogs, bool stored)
        : Program(RunOptions(dialogs, stored)), Client(Program.Client()),
          Console(Program.Console()) {}
    TProgram Program;
    TClientForm& Client;
    TUserApp01Form& Console;
};

// What a window shows of each setting, to compare runs with.
struct TShown {
    QString Address, Port, User, Period;
    int Command = -1, ReadMode = -1;
    QPoint ClientPlace, ConsolePlace, OscillographPlace, SpectrogramPlace;
    bool operator==(const TShown&) const = default;
};

TShown Shown(TWindows& w) {
    return {w.Client.edIP->text(),
            w.Client.edPort->text(),
            w.Client.edName->text(),
            w.Client.edTimerValue->text(),
            w.Client.cbBoxCMD->currentIndex(),
            w.Client.cboBoxReadTimer->currentIndex(),
            w.Client.pos(),
            w.Console.pos(),
            QPoint(w.Console.OscRect.Left, w.Console.OscRect.Top),
            w.Program.ShowSpectrogram().Place()};
}

char* Describe(const TShown& s) {
    return qstrdup(qPrintable(
        QStringLiteral("%1:%2 user %3 period %4 command %5 mode %6 at %7,%8 %9,%10 %11,%12 %13,%14")
            .arg(s.Address, s.Port, s.User, s.Period)
            .arg(s.Command)
            .arg(s.ReadMode)
            .arg(s.ClientPlace.x())
            .arg(s.ClientPlace.y())
            .arg(s.ConsolePlace.x())
            .arg(s.ConsolePlace.y())
            .arg(s.OscillographPlace.x())
            .arg(s.OscillographPlace.y())
            .arg(s.SpectrogramPlace.x())
            .arg(s.SpectrogramPlace.y())));
}

} // namespace

namespace QTest {
template <> inline char* toString(const TShown& s) {
    return Describe(s);
}
} // namespace QTest

class TestSettings : public QObject {
    Q_OBJECT
    ScriptedDialogs Dialogs; // a real dialog would hang the headless run
    QTemporaryDir Config;
    TShown Defaults;

    QString FileName() const { return Config.filePath("wingload/wingload.ini"); }

    void WriteFile(const QByteArray& data) {
        QDir().mkpath(Config.filePath("wingload"));
        QFile file(FileName());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(data), data.size());
    }

    // A run that starts from the file and ends by writing to it, as the program's does.
    TShown RunWith(const std::function<void(TWindows&)>& change) {
        TWindows w(Dialogs, true);
        TShown atStart = Shown(w);
        change(w);
        if (!w.Program.SaveSettings())
            QTest::qFail("the settings were not saved", __FILE__, __LINE__);
        return atStart;
    }

private slots:
    void initTestCase() {
        // Before the first QSettings of this process: Qt keeps the folder it finds then.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Config.path()));
        QCOMPARE(SettingsFileName(), FileName());
        // The file QSettings keeps the program's user settings in.
        const QSettings own(QSettings::IniFormat, QSettings::UserScope, "wingload", "wingload");
        QCOMPARE(own.fileName(), FileName());
        TWindows w(Dialogs, false);
        Defaults = Shown(w);
        Dialogs.Calls.clear();
    }
    void init() { QFile::remove(FileName()); }
    void cleanup() { QVERIFY2(Dialogs.Calls.empty(), "a setting made the windows complain"); }

    void firstStartGivesTheDefaults() {
        QCOMPARE(Defaults.Address, QStringLiteral("127.0.0.1"));
        QCOMPARE(Defaults.Port, QStringLiteral("9099"));
        QCOMPARE(Defaults.User, GetWindowsUserName());
        QCOMPARE(Defaults.Period, QStringLiteral("200"));
        QCOMPARE(Defaults.Command, 0);
        QCOMPARE(Defaults.ReadMode, 0);
        QCOMPARE(RunWith([](TWindows&) {}), Defaults);
        QVERIFY(QFile::exists(FileName()));
        // What a run left unchanged comes back unchanged.
        QCOMPARE(RunWith([](TWindows&) {}), Defaults);
    }

    void eachSettingComesBack_data() {
        QTest::addColumn<QString>("setting");
        for (const char* s : {"address", "port", "user", "period", "read mode", "client place",
                              "console place", "oscillograph place", "spectrogram place"})
            QTest::newRow(s) << QString::fromLatin1(s);
    }
    void eachSettingComesBack() {
        QFETCH(QString, setting);
        TShown expected = Defaults;
        const QPoint place =
            QGuiApplication::primaryScreen()->availableGeometry().topLeft() + QPoint(37, 41);
        auto change = [&](TWindows& w) {
            if (setting == "address")
                w.Client.edIP->setText(expected.Address = "bench-7.example.org");
            else if (setting == "port")
                w.Client.edPort->setText(expected.Port = "10123");
            else if (setting == "user")
                w.Client.edName->setText(expected.User = "Инженер 2");
            else if (setting == "period")
                w.Client.edTimerValue->setText(expected.Period = "35");
            else if (setting == "read mode")
                w.Client.cboBoxReadTimer->setCurrentIndex(expected.ReadMode = 1);
            else if (setting == "client place")
                w.Client.move(expected.ClientPlace = place);
            else if (setting == "console place")
                w.Console.move(expected.ConsolePlace = place);
            else if (setting == "oscillograph place") {
                w.Console.OscRect = Rect(100, 140, 400, 340);
                expected.OscillographPlace = QPoint(100, 140);
            } else if (setting == "spectrogram place")
                w.Program.ShowSpectrogram().SetPlace(expected.SpectrogramPlace = place);
        };
        QCOMPARE(RunWith(change), Defaults);
        QCOMPARE(RunWith([](TWindows&) {}), expected);
    }

    // The timer follows the period that came back, and the oscillograph keeps its size.
    void restoredValuesTakeEffect() {
        RunWith([](TWindows& w) {
            w.Client.edTimerValue->setText("35");
            w.Console.OscRect = Rect(100, 140, 400, 340);
        });
        TWindows w(Dialogs, true);
        QCOMPARE(w.Client.Timer2->interval(), 35);
        QCOMPARE(w.Console.OscRect.Right - w.Console.OscRect.Left, 300);
        QCOMPARE(w.Console.OscRect.Bottom - w.Console.OscRect.Top, 200);
    }

    void passwordIsNeverStored() {
        const QString password = QStringLiteral("s3cr3t-Пароль");
        RunWith([&](TWindows& w) { w.Client.edPSW->setText(password); });
        QFile file(FileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        QVERIFY(!data.isEmpty());
        QVERIFY(!data.contains("s3cr3t"));
        QVERIFY(!QString::fromUtf8(data).contains(password));
        QCOMPARE(RunWith([](TWindows&) {}), Defaults);
    }

    // Whatever the file holds, the windows start, with the defaults where it holds no value
    // they could have saved, and without a message.
    void damagedFileGivesTheDefaults_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("binary") << QByteArray("\x00\xff\x01[client\x00]\nport=\xfe", 18);
        QTest::newRow("no sections") << QByteArray("]]]]\n=====\n[\n");
        QTest::newRow("values of the wrong kind")
            << QByteArray("[client]\naddress=\nport=99999\nuser=\"a\\x1b[2J\"\ncommand=7\n"
                          "read_mode=5\nperiod=5\n[places]\nclient=hello\nconsole=\"12,x\"\n"
                          "oscillograph=@Rect(1 2 3 4)\n");
        QTest::newRow("numbers beyond int")
            << QByteArray("[client]\nport=1e400\nperiod=99999999999999999999\nread_mode=-1\n");
        QTest::newRow("cut short") << QByteArray("[client]\naddress=10.0.0.");
        QTest::newRow("megabyte line") << "[client]\naddress=" + QByteArray(1 << 20, 'x') + "\n";
    }
    void damagedFileGivesTheDefaults() {
        QFETCH(QByteArray, data);
        WriteFile(data);
        TShown expected = Defaults;
        // A cut-short address is still an address someone could have typed.
        if (QByteArray(QTest::currentDataTag()) == "cut short")
            expected.Address = QStringLiteral("10.0.0.");
        QCOMPARE(RunWith([](TWindows&) {}), expected);
        // The run has written a good file over it.
        QCOMPARE(RunWith([](TWindows&) {}), expected);
    }

    // A window never comes back where no screen shows it (a monitor since unplugged).
    void placeWrittenByHand() {
        WriteFile("[places]\noscillograph=120, 130\n");
        TShown expected = Defaults;
        expected.OscillographPlace = QPoint(120, 130);
        QCOMPARE(RunWith([](TWindows&) {}), expected);
    }

    void placeOffEveryScreenIsNotUsed() {
        WriteFile("[places]\nclient=\"-30000,-30000\"\nconsole=\"40000,20\"\n"
                  "oscillograph=\"5000,5000\"\nspectrogram=\"-30000,40\"\n");
        QCOMPARE(RunWith([](TWindows&) {}), Defaults);
    }

    // A run that never opens the spectrogram keeps the place the file holds for it.
    void spectrogramPlaceStaysWhenNotOpened() {
        const QPoint place =
            QGuiApplication::primaryScreen()->availableGeometry().topLeft() + QPoint(53, 29);
        WriteFile(QStringLiteral("[places]\nspectrogram=\"%1,%2\"\n")
                      .arg(place.x())
                      .arg(place.y())
                      .toUtf8());
        {
            TWindows w(Dialogs, true);
            QVERIFY(w.Program.Spectrogram() == nullptr);
            QVERIFY(w.Program.SaveSettings());
        }
        TShown expected = Defaults;
        expected.SpectrogramPlace = place;
        QCOMPARE(RunWith([](TWindows&) {}), expected);
    }
};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
