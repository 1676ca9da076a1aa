// The program entry: the command line, the application object and the program (Program.h),
// which makes the client window and the hidden console, puts the settings of the last run
// into them, records every decoded reading when asked, and runs until the client window
// closes.

#include "Main.h"
#include "Program.h"
#include "Translations.h"

#include <QApplication>
#include <QCommandLineParser>

#include <csignal>
#include <cstdio>

namespace {

constexpr const char* RecordVariable = "WINGLOAD_RECORD";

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
bool ReadCommandLine(const QApplication& app, TProgramOptions& options) {
    QCommandLineParser parser;
    DescribeOptions(parser);
    parser.process(app); // prints the help, the version or the fault and exits
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "wingload: unexpected argument %s\n",
                     qPrintable(parser.positionalArguments().constFirst()));
        return false;
    }
    options.StoredSettings = !parser.isSet(DefaultsOption);
    options.RecordFile = parser.isSet(RecordOption) ? parser.value(RecordOption)
                                                    : qEnvironmentVariable(RecordVariable);
    if (parser.isSet(RecordOption) && options.RecordFile.isEmpty()) {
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
    options.Port = QString::number(number);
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
    TProgramOptions options;
    if (!ReadCommandLine(app, options))
        return 2;
    // A file-size limit stops the recording with a failed write, not the program.
    std::signal(SIGXFSZ, SIG_IGN);
    TProgram program(options);
    return program.Run();
}
