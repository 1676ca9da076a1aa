// wingload-sim: a data server for trying out and testing the Wingload console.

#include "SimOptions.h"
#include "SimServer.h"

#include <QCoreApplication>

#include <cstdio>
#include <utility>

namespace {

int Fail(const QString& text) {
    std::fprintf(stderr, "wingload-sim: %s\n", text.toLocal8Bit().constData());
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("wingload-sim"));
    TResult<sim::TSimOptions> options = sim::ReadOptions(app);
    if (!options)
        return Fail(options.Reason());

    const int port = options->Port;
    sim::TSimServer server(std::move(options->Settings));
    QString error;
    if (!server.Listen(port, error))
        return Fail(QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(error));
    std::printf("PORT %d\n", server.Port());
    std::fflush(stdout);
    std::fprintf(stderr, "wingload-sim: listening on 127.0.0.1:%d for user \"%s\"\n", server.Port(),
                 options->UserName.toLocal8Bit().constData());
    if (!options->ReplayPath.isEmpty())
        std::fprintf(stderr, "wingload-sim: replaying %s\n", qPrintable(options->ReplayPath));
    std::fflush(stderr);
    return app.exec();
}
