// The program entry: the command line (CommandLine.h), the application object and the
// program (Program.h), which makes the client window and the hidden console, puts the settings
// of the last run into them, records and publishes every decoded reading when asked, and runs
// until the client window closes; or, as a viewer of a broker, shows only the console.

#include "Main.h"
#include "CommandLine.h"
#include "Program.h"
#include "Translations.h"

#include <QApplication>

#include <csignal>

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
