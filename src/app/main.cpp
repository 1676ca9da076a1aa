// The program entry: the client window, which is the main window; then the
// console window, created hidden, shown by the client's "Открыть" and only hidden when closed;
// then the message loop. Closing the client window ends the program, and the console goes
// first, freeing its objects in their order.
//
// Around them: the command line, the settings of the last run (put into the windows at start,
// taken from them at exit) and the recording of every decoded reading.

#include "Main.h"
#include "Common.h"
#include "Dialogs.h"
#include "ReadingFeed.h"
#include "Recorder.h"
#include "Settings.h"
#include "Translations.h"
#include "UserApp01Main.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QWindow>

#include <csignal>
#include <cstdio>
#include <memory>

namespace {

constexpr const char* RecordVariable = "WINGLOAD_RECORD";

struct TCommandLine {
    QString Port;       // empty: the field keeps what it has
    QString RecordFile; // empty: no recording
    bool Defaults = false;
};

const QString PortOption = QStringLiteral("port");
const QString RecordOption = QStringLiteral("record");
const QString DefaultsOption = QStringLiteral("defaults");

// The options the program takes. Their texts are translated as they are added: after the
// application object has its translations.
void DescribeOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Watches the force and vibration loads on an aircraft's wings, read from "
                       "a data server.\nThe settings of the last run (server, user name, "
                       "command, reading mode and period, window places)\ncome back at start; "
                       "the password is never kept."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions(
        {QCommandLineOption(PortOption, QStringLiteral("Server port shown in the port field."),
                            QStringLiteral("N")),
         QCommandLineOption(RecordOption,
                            QStringLiteral("Append every reading to FILE as a line of CSV (also "
                                           "from the environment variable %1).")
                                .arg(QLatin1String(RecordVariable)),
                            QStringLiteral("FILE")),
         QCommandLineOption(DefaultsOption, QStringLiteral("Start from the default settings and "
                                                           "leave the stored ones as they are."))});
}

// --help, --help-all and --version only print a text, which needs no window system: they are
// answered here, before the window system is reached, so that they work without a display too
// (over ssh, in a script), and the program ends. A command line holding the window system's own
// options (-display, -platform) reads as a fault here and waits for the application object,
// which takes those off first.
void AnswerTextRequests(int& argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser look;
    DescribeOptions(look);
    if (!look.parse(arguments))
        return;
    if (!look.isSet(QStringLiteral("help")) && !look.isSet(QStringLiteral("version"))) {
        // Qt's options in --help-all's list come from the widgets' application object: it is
        // made as usual, on a platform that shows nothing and needs no display, and prints it.
        if (look.isSet(QStringLiteral("help-all")))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return;
    }
    QCoreApplication app(argc, argv);
    InstallRussianQtTranslations(app);
    QCommandLineParser parser;
    DescribeOptions(parser);
    parser.process(app); // prints the help or the version and exits
}

// False, with the reason printed, when the command line is not one the program takes.
// --help and --version print their text and end the program here.
bool ReadCommandLine(const QApplication& app, TCommandLine& line) {
    QCommandLineParser parser;
    DescribeOptions(parser);
    parser.process(app); // prints the help, the version or the fault and exits
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "wingload: unexpected argument %s\n",
                     qPrintable(parser.positionalArguments().constFirst()));
        return false;
    }
    line.Defaults = parser.isSet(DefaultsOption);
    line.RecordFile = parser.isSet(RecordOption) ? parser.value(RecordOption)
                                                 : qEnvironmentVariable(RecordVariable);
    if (parser.isSet(RecordOption) && line.RecordFile.isEmpty()) {
        std::fprintf(stderr, "wingload: --record takes a file name\n");
        return false;
    }
    if (!parser.isSet(PortOption))
        return true;
    bool ok = false;
    const int number = parser.value(PortOption).toInt(&ok);
    if (!ok || number < 1 || number > 65535) {
        std::fprintf(stderr, "wingload: --port takes a port from 1 to 65535, not \"%s\"\n",
                     qPrintable(parser.value(PortOption)));
        return false;
    }
    line.Port = QString::number(number);
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    ChooseDisplayTransfer(); // before the application object: why, in Main.h
    QCoreApplication::setApplicationName(QStringLiteral("wingload"));
    QCoreApplication::setApplicationVersion(QStringLiteral(WINGLOAD_VERSION));
    AnswerTextRequests(argc, argv);
    QApplication app(argc, argv);
    InstallRussianQtTranslations(app);
    app.setQuitOnLastWindowClosed(false);
    TCommandLine line;
    if (!ReadCommandLine(app, line))
        return 2;
    // A file-size limit stops the recording with a failed write, not the program.
    std::signal(SIGXFSZ, SIG_IGN);

    QtDialogs qtDialogs;
    Dialogs& dialogs = qtDialogs;
    TReadingFeed feed;
    auto client = std::make_unique<TClientForm>(feed, dialogs);
    auto console = std::make_unique<TUserApp01Form>(dialogs, GetProgramDir());

    const QString settingsFile = SettingsFileName();
    if (!line.Defaults)
        ApplySettings(LoadSettings(settingsFile), *client, *console);
    if (!line.Port.isEmpty())
        client->edPort->setText(line.Port);

    TRecorder recorder;
    QString recordError;
    const bool recording =
        !line.RecordFile.isEmpty() && recorder.Open(line.RecordFile, recordError);
    recorder.OnFailure = [&dialogs](const QString& message) {
        dialogs.Message(TMsgKind::mtError, message);
    };
    const TReadingFeed::TToken recorderToken = SubscribeRecorder(feed, recorder);
    const TReadingFeed::TToken consoleToken =
        feed.Subscribe([form = console.get()](const TReading& r) { form->ShowReading(r); });
    client->ShowConsole = [form = console.get()] {
        form->show();
        form->raise();
        form->activateWindow();
    };

    client->show();
    if (!line.RecordFile.isEmpty() && !recording)
        dialogs.Message(TMsgKind::mtError,
                        TRecorder::OpenFailureText(line.RecordFile, recordError));
    // Closing the client window ends the program, whatever other windows are open; it only
    // closes (and hides) once it is offline.
    QObject::connect(client->windowHandle(), &QWindow::visibleChanged, &app, [](bool visible) {
        if (!visible)
            QApplication::quit();
    });
    const int result = app.exec();

    if (!line.Defaults)
        SaveSettings(settingsFile, CaptureSettings(*client, *console));
    feed.Unsubscribe(consoleToken);
    feed.Unsubscribe(recorderToken);
    recorder.Close();
    client->ShowConsole = nullptr;
    console.reset();
    client.reset();
    return result;
}
