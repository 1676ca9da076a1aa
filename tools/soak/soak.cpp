// wingload-soak [--minutes M] [--period MS] [--sensor S]: the program (Program.h), made as its
// entry makes it but with the soak's own dialogs and without the stored settings, logged in to
// a wingload-sim of its own and polling it on the client's timer for M minutes (30) every MS
// milliseconds (20, the client's fastest), with the console open, vibrometer S (2) selected,
// its floating oscillograph open and its spectra completing every 402nd reading.
//
// The soak subscribes to the program's feed of readings after the recorder and the console,
// and looks at what each reading left behind: the block and the decoded values against the
// record the simulator makes for the stamp's sequence number (the simulator is a pure function
// of its settings), the sequence without a gap, every finished spectrum against the harmonics
// the simulator puts into the vibrometer. Nothing of the program is changed or switched on for
// it.
//
// It prints a line a minute and then the figures: readings done and served, ticks missed,
// mismatches, CPU time per reading and share of one core, resident memory at the start, after
// the first minute and at the end. The exit status is 0 only when every goal is met.

#include "Common.h"
#include "Controls.h"
#include "Dialogs.h"
#include "Main.h"
#include "Program.h"
#include "SimProcess.h"
#include "SoakFigures.h"
#include "SoakRun.h"
#include "Translations.h"
#include "UserApp01Main.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

using soak::MiB;
using soak::TOptions;
using soak::TSoak;

struct TGoals {
    static constexpr double MaxCpuShare = 0.05;        // of one core
    static constexpr std::int64_t MaxGrowthKiB = 1024; // after the first minute
};

bool ReadOptions(const QApplication& app, TOptions& options) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The program's windows polling wingload-sim for a long run, every reading "
                       "checked against what the simulator sent."));
    parser.addHelpOption();
    const QCommandLineOption minutes(QStringLiteral("minutes"), QStringLiteral("Length (30)."),
                                     QStringLiteral("M"), QStringLiteral("30"));
    const QCommandLineOption period(QStringLiteral("period"),
                                    QStringLiteral("Timer period in ms, 20 at the least (20)."),
                                    QStringLiteral("MS"), QStringLiteral("20"));
    const QCommandLineOption sensor(QStringLiteral("sensor"),
                                    QStringLiteral("Vibrometer followed, 0 to 5 (2)."),
                                    QStringLiteral("S"), QStringLiteral("2"));
    parser.addOptions({minutes, period, sensor});
    parser.process(app);
    bool ok[3] = {};
    options.Minutes = parser.value(minutes).toDouble(&ok[0]);
    options.PeriodMs = parser.value(period).toInt(&ok[1]);
    options.Sensor = parser.value(sensor).toInt(&ok[2]);
    if (!ok[0] || !(options.Minutes > 0) || options.Minutes > 24 * 60 || !ok[1] ||
        options.PeriodMs < 20 || options.PeriodMs > 10000 || !ok[2] || options.Sensor < 0 ||
        options.Sensor >= Rec1VibrometerCount) {
        std::fprintf(stderr, "wingload-soak: bad options (see --help)\n");
        return false;
    }
    return true;
}

// What the run ended with, beside what the soak counted.
struct TEnd {
    double ElapsedMs = 0;
    double ProgramCpu = 0;
    std::int64_t Served = 0; // blocks the simulator served
    std::int64_t Window = 0; // readings in a spectrum window
    std::size_t MessageBoxes = 0;
    bool Offline = false;
};

// As a user does it: the connect fields, "Connect", "Открыть", the sensor, "Включить", the
// period. False, with the reason printed, when the windows did not do as asked.
bool OpenAsAUser(TProgram& program, const SimProcess& sim, const TOptions& options) {
    TClientForm& client = program.Client();
    TUserApp01Form& console = program.Console();
    client.edIP->setText(QStringLiteral("127.0.0.1"));
    client.edPort->setText(QString::number(sim.Port));
    client.edName->setText(SimProcess::User());
    client.edPSW->setText(sim.Password);
    client.Button1Click();
    if (ControlColor(client.stxtConnect) != clLime) {
        std::fprintf(stderr, "wingload-soak: the login failed: %s\n",
                     qPrintable(client.StatusText(TStatusPanel::Operation)));
        return false;
    }
    client.cbBoxCMD->setCurrentIndex(0);
    client.Button4Click();
    console.move(client.frameGeometry().right() + 10, 0);
    console.findChild<QComboBox*>("cbboxSelectSensor")->setCurrentIndex(options.Sensor);
    console.cbboxSelectSensorClick();
    console.SetOscilographIndex(0);
    if (console.SelectedSensorIndex() != options.Sensor || !console.FloatingOscillograph() ||
        !console.isVisible()) {
        std::fprintf(stderr, "wingload-soak: the console did not open as asked\n");
        return false;
    }
    client.edTimerValue->setText(QString::number(options.PeriodMs));
    client.edTimerValueChange();
    return true;
}

// Polls on the client's timer until the soak has run its length, or no reading has come for
// 30 s (a hang: nothing may keep the loop from turning).
void Poll(TClientForm& client, TSoak& soak) {
    QTimer watchdog;
    std::int64_t lastSeen = -1;
    QObject::connect(&watchdog, &QTimer::timeout, qApp, [&] {
        if (soak.Done == lastSeen && !soak.Finished) {
            soak.Failure = QStringLiteral("no reading for 30 s; the client says \"%1\"")
                               .arg(client.StatusText(TStatusPanel::Operation));
            QCoreApplication::exit(1);
        }
        lastSeen = soak.Done;
    });
    watchdog.start(30000);
    client.cboBoxReadTimer->setCurrentIndex(1);
    QApplication::exec();
    client.cboBoxReadTimer->setCurrentIndex(0);
}

void PrintFigures(const TSoak& soak, const TEnd& end, const TOptions& options) {
    const std::int64_t expected = std::int64_t(end.ElapsedMs / options.PeriodMs) + 1;
    const std::int64_t missed = soak::MissedTicks(end.ElapsedMs, options.PeriodMs, soak.Done);
    const double perReading = soak.Done > 0 ? end.ProgramCpu / double(soak.Done) : 0;
    const double share = end.ElapsedMs > 0 ? end.ProgramCpu / (end.ElapsedMs / 1000) : 0;
    std::printf("\nwingload-soak: %.2f min of polling\n", end.ElapsedMs / 60000);
    if (!soak.Failure.isEmpty())
        std::printf("  STOPPED EARLY: %s\n", qPrintable(soak.Failure));
    std::printf("  readings done        %lld (the simulator served %lld)\n",
                static_cast<long long>(soak.Done), static_cast<long long>(end.Served));
    std::printf("  ticks expected       %lld, missed %lld\n", static_cast<long long>(expected),
                static_cast<long long>(missed));
    std::printf("  gaps between readings: median %.0f ms, 99.9%% %.0f ms, longest %.1f ms; "
                "%lld gaps of 1.5 periods or more, standing for %lld ticks\n",
                soak.Gaps.PercentileMs(0.5), soak.Gaps.PercentileMs(0.999), soak.Gaps.LongestMs(),
                static_cast<long long>(soak.Gaps.LongGaps()),
                static_cast<long long>(soak.Gaps.SkippedTicks()));
    std::printf("  decode mismatches    %lld, sequence breaks %lld\n",
                static_cast<long long>(soak.Mismatches),
                static_cast<long long>(soak.SequenceBreaks));
    std::printf("  spectra completed    %lld, wrong %lld\n", static_cast<long long>(soak.Spectra),
                static_cast<long long>(soak.WrongSpectra));
    std::printf("  readings with the floating oscillograph closed %lld; message boxes %zu\n",
                static_cast<long long>(soak.OscClosed), end.MessageBoxes);
    std::printf("  CPU                  %.3f ms per reading, %.2f%% of one core "
                "(the soak's own checks, %.3f s, taken out)\n",
                1e3 * perReading, 100 * share, soak.CheckCpu);
    std::printf("  resident memory      start %.2f MiB, after 1 min %.2f MiB, end %.2f MiB, "
                "peak %.2f MiB; growth after the first minute %lld KiB\n",
                MiB(soak.RssStart), MiB(soak.RssMinute), MiB(soak.RssEnd), MiB(soak.RssPeak),
                static_cast<long long>(soak.RssEnd - soak.RssMinute));
    std::printf("  of it anonymous      start %.2f MiB, after 1 min %.2f MiB, end %.2f MiB; growth "
                "after the first minute %lld KiB\n",
                MiB(soak.AnonStart), MiB(soak.AnonMinute), MiB(soak.AnonEnd),
                static_cast<long long>(soak.AnonEnd - soak.AnonMinute));
}

// Prints each goal as met or missed; true when all are met.
bool GoalsMet(const TSoak& soak, const TEnd& end, const TOptions& options) {
    const std::int64_t missed = soak::MissedTicks(end.ElapsedMs, options.PeriodMs, soak.Done);
    const double share = end.ElapsedMs > 0 ? end.ProgramCpu / (end.ElapsedMs / 1000) : 0;
    const bool flat =
        soak::FlatAfterFirstMinute(soak.RssMinute, soak.RssEnd, TGoals::MaxGrowthKiB) &&
        soak::FlatAfterFirstMinute(soak.AnonMinute, soak.AnonEnd, TGoals::MaxGrowthKiB);
    struct TGoal {
        const char* Name;
        bool Met;
    };
    const TGoal goals[] = {
        {"ran to the end", soak.Failure.isEmpty() && soak.Done > 0},
        {"0 mismatches",
         soak.Mismatches == 0 && soak.SequenceBreaks == 0 && soak.WrongSpectra == 0},
        {"every served block decoded", end.Served == soak.Done},
        // One spectrum for every full window and the reading that analyses it.
        {"spectra completed", soak.Spectra >= soak.Done / (end.Window + 1) - 1},
        {"no tick missed", missed <= 0},
        {"RSS flat (<= 1 MiB growth after the first minute, in all and anonymous)", flat},
        {"<= 5% of one core", share <= TGoals::MaxCpuShare},
        {"no message box", end.MessageBoxes == 0},
        {"offline at the end", end.Offline},
    };
    bool all = true;
    std::printf("  goals:");
    for (const TGoal& g : goals) {
        std::printf(" [%s] %s;", g.Met ? "met" : "MISSED", g.Name);
        all = all && g.Met;
    }
    std::printf("\n");
    return all;
}

// The line that opens the run's output.
void PrintStart(TProgram& program, const TOptions& options) {
    std::printf(
        "wingload-soak: %.1f min at %d ms on the %s platform, following \"%s\" with the "
        "floating oscillograph open\n",
        options.Minutes, options.PeriodMs, qPrintable(QGuiApplication::platformName()),
        qPrintable(program.Console().findChild<QComboBox*>("cbboxSelectSensor")->currentText()));
    std::fflush(stdout);
}

// After the polling: the figures at its end, then "Disconnect" and what the simulator served.
TEnd Finish(TProgram& program, TSoak& soak, SimProcess& sim, const ScriptedDialogs& dialogs) {
    TEnd end;
    end.ElapsedMs = soak.LastMs;
    end.ProgramCpu = soak.ProgramCpu();
    soak.RssEnd = soak::ResidentKiB();
    soak.AnonEnd = soak::AnonymousKiB();
    soak.RssPeak = std::max(soak.RssPeak, soak.RssEnd);
    program.Client().Button2Click(); // "Disconnect"
    end.Offline = ControlColor(program.Client().stxtConnect) != clLime;
    sim.Stop();
    end.Served = sim.Log().count(": REC1 ");
    end.Window = program.Console().SpectrumWindow().WindowSize;
    end.MessageBoxes = dialogs.Calls.size();
    return end;
}

} // namespace

int main(int argc, char* argv[]) {
    ChooseDisplayTransfer(); // as the program does, before the application object
    QApplication app(argc, argv);
    InstallRussianQtTranslations(app);
    app.setQuitOnLastWindowClosed(false);
    TOptions options;
    if (!ReadOptions(app, options))
        return 2;

    // A message box in the middle of polling is itself a fault; counted, never shown, since a
    // real one would wait for a click nobody gives.
    ScriptedDialogs dialogs;
    SimProcess sim;
    if (!sim.Start()) {
        std::fprintf(stderr, "wingload-soak: wingload-sim did not start\n");
        return 1;
    }

    TProgramOptions made;
    made.UseDialogs = &dialogs;
    made.StoredSettings = false;
    TProgram program(made);
    TSoak soak(options);
    program.Feed().Subscribe([&](const TReading& reading) {
        soak.Add(program.Console(), reading, program.Client().Rec1Buffer);
    });
    program.Show();
    if (!OpenAsAUser(program, sim, options))
        return 1;
    soak.LastFill = program.Console().SpectrumWindow().FillIndex;

    PrintStart(program, options);
    Poll(program.Client(), soak);
    const TEnd end = Finish(program, soak, sim, dialogs);
    PrintFigures(soak, end, options);
    return GoalsMet(soak, end, options) ? 0 : 1;
}
