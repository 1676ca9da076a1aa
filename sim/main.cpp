// wingload-sim: a data server for trying out and testing the Wingload console.
//
// The password never comes on the command line, where other users could read it from the
// process list: it is taken from WINGLOAD_SIM_PASSWORD or from a file.

#include "Cp1251.h"
#include "Rec1Block.h"
#include "Recording.h"
#include "SimServer.h"
#include "SimSignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <memory>

namespace {

constexpr const char* kPasswordVariable = "WINGLOAD_SIM_PASSWORD";

int Fail(const QString& text) {
    std::fprintf(stderr, "wingload-sim: %s\n", text.toLocal8Bit().constData());
    return 2;
}

bool ReadPassword(const QString& file, QString& password, QString& error) {
    if (!file.isEmpty()) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            error =
                QStringLiteral("cannot read the password file %1: %2").arg(file, f.errorString());
            return false;
        }
        QByteArray bytes = f.readAll();
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        password = QString::fromUtf8(bytes);
    } else {
        password = qEnvironmentVariable(kPasswordVariable);
    }
    qunsetenv(kPasswordVariable); // nothing started from here inherits it
    if (password.isEmpty()) {
        error = QStringLiteral("no password: set %1 or give --password-file FILE")
                    .arg(QLatin1String(kPasswordVariable));
        return false;
    }
    if (password.contains(QLatin1Char('\n')) || password.contains(QLatin1Char('\r'))) {
        error = QStringLiteral("the password must be one line");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("wingload-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Serves REC1 sensor records over the Wingload line protocol on 127.0.0.1.\n"
        "The password comes from the environment variable WINGLOAD_SIM_PASSWORD or from\n"
        "--password-file."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("TCP port (0 picks a free one). Default 9099."),
                                  QStringLiteral("N"), QStringLiteral("9099"));
    const QCommandLineOption user(QStringLiteral("user"),
                                  QStringLiteral("The one user name that may log in."),
                                  QStringLiteral("NAME"));
    const QCommandLineOption passwordFile(QStringLiteral("password-file"),
                                          QStringLiteral("File whose first line is the password."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption harmonics(
        QStringLiteral("harmonics"),
        QStringLiteral("Vibrometer harmonics sensor:harmonic:amplitude[:phase-degrees],... "
                       "(e.g. 0:3:5.0,0:7:2.0); they replace the defaults of the sensors named. "
                       "A fractional harmonic (0:2.5:3) is a tone half-way between two."),
        QStringLiteral("LIST"));
    const QCommandLineOption noise(
        QStringLiteral("noise"),
        QStringLiteral("Uniform noise on the vibrometers as a fraction of their half range."),
        QStringLiteral("F"), QStringLiteral("0"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Noise seed."),
                                  QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption fullPrecision(
        QStringLiteral("full-precision"),
        QStringLiteral("Vibrometer readings carry every digit instead of being rounded to 1e-6, "
                       "so that their spectra hold the configured amplitudes exactly."));
    const QCommandLineOption fault(
        QStringLiteral("fault"),
        QStringLiteral(
            "refuse, silent, late, split, drip, noblock, garbage, longline, closemid or nagle "
            "(acknowledgement and block in two writes, Nagle's algorithm on)."),
        QStringLiteral("NAME"), QStringLiteral("none"));
    const QCommandLineOption faultOn(
        QStringLiteral("fault-on"),
        QStringLiteral("Acknowledgements spoilt by silent, late, garbage and longline: "
                       "login, get or both (default)."),
        QStringLiteral("WHICH"), QStringLiteral("both"));
    const QCommandLineOption delay(
        QStringLiteral("delay"),
        QStringLiteral("Pause in ms for late (default 500), split (50) and drip (20)."),
        QStringLiteral("MS"));
    const QCommandLineOption lineLength(
        QStringLiteral("line-length"),
        QStringLiteral("Length of the longline fault's line. Default 20000."), QStringLiteral("N"),
        QStringLiteral("20000"));
    const QCommandLineOption replay(
        QStringLiteral("replay"),
        QStringLiteral("Serve the readings of a recording made with wingload --record, in "
                       "order and at their recorded pace, then answer NOT."),
        QStringLiteral("FILE"));
    const QCommandLineOption speed(QStringLiteral("speed"),
                                   QStringLiteral("Replay X times faster than recorded "
                                                  "(0.01 to 10000). Default 1."),
                                   QStringLiteral("X"), QStringLiteral("1"));
    const QCommandLineOption loop(QStringLiteral("loop"),
                                  QStringLiteral("After the last reading of the replay, start "
                                                 "again with the first."));
    parser.addOptions({port, user, passwordFile, harmonics, noise, seed, fullPrecision, fault,
                       faultOn, delay, lineLength, replay, speed, loop});
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        return Fail(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments()[0]));

    sim::TSimSettings settings;
    settings.Signals = sim::DefaultConfig();

    bool ok = false;
    const int portNumber = parser.value(port).toInt(&ok);
    if (!ok || portNumber < 0 || portNumber > 65535)
        return Fail(QStringLiteral("bad --port %1").arg(parser.value(port)));

    const QString userName = parser.value(user);
    if (userName.isEmpty())
        return Fail(QStringLiteral("--user NAME is required"));
    if (userName.contains(QLatin1Char(':')))
        return Fail(QStringLiteral("a user name cannot hold ':'"));
    settings.User = ToCp1251(userName);

    QString password, error;
    if (!ReadPassword(parser.value(passwordFile), password, error))
        return Fail(error);
    settings.Password = ToCp1251(password);

    if (parser.isSet(harmonics)) {
        std::vector<sim::THarmonic> given;
        if (!sim::ParseHarmonics(parser.value(harmonics), given, error))
            return Fail(QStringLiteral("bad --harmonics: %1").arg(error));
        sim::ApplyHarmonics(settings.Signals, given);
    }
    settings.Signals.Noise = parser.value(noise).toDouble(&ok);
    if (!ok || settings.Signals.Noise < 0 || settings.Signals.Noise > 1)
        return Fail(QStringLiteral("bad --noise %1 (0..1)").arg(parser.value(noise)));
    settings.Signals.Seed = parser.value(seed).toULongLong(&ok);
    if (!ok)
        return Fail(QStringLiteral("bad --seed %1").arg(parser.value(seed)));

    settings.Signals.FullPrecision = parser.isSet(fullPrecision);
    if (parser.isSet(harmonics) && !sim::CheckReadingsFit(settings.Signals, error))
        return Fail(QStringLiteral("bad --harmonics: %1").arg(error));

    if (!sim::ParseFault(parser.value(fault), settings.Fault))
        return Fail(QStringLiteral("unknown --fault %1").arg(parser.value(fault)));
    const QString on = parser.value(faultOn);
    if (on == QLatin1String("both"))
        settings.FaultOn = sim::TFaultOn::Both;
    else if (on == QLatin1String("login"))
        settings.FaultOn = sim::TFaultOn::Login;
    else if (on == QLatin1String("get"))
        settings.FaultOn = sim::TFaultOn::Get;
    else
        return Fail(QStringLiteral("bad --fault-on %1").arg(on));
    if (parser.isSet(delay)) {
        settings.DelayMs = parser.value(delay).toInt(&ok);
        if (!ok || settings.DelayMs < 0 || settings.DelayMs > 600000)
            return Fail(QStringLiteral("bad --delay %1").arg(parser.value(delay)));
    }
    settings.LongLineLength = parser.value(lineLength).toInt(&ok);
    if (!ok || settings.LongLineLength < 1 || settings.LongLineLength > 10000000)
        return Fail(QStringLiteral("bad --line-length %1").arg(parser.value(lineLength)));

    if (parser.isSet(replay)) {
        for (const QCommandLineOption* generated : {&harmonics, &noise, &seed, &fullPrecision})
            if (parser.isSet(*generated))
                return Fail(QStringLiteral("--%1 shapes generated readings, not a replay")
                                .arg(generated->names().constFirst()));
        settings.Replay.Speed = parser.value(speed).toDouble(&ok);
        if (!ok || !(settings.Replay.Speed >= 0.01 && settings.Replay.Speed <= 10000))
            return Fail(QStringLiteral("bad --speed %1 (0.01..10000)").arg(parser.value(speed)));
        settings.Replay.Loop = parser.isSet(loop);
        settings.Replay.File = std::make_shared<sim::TReplayFile>();
        if (!settings.Replay.File->Open(parser.value(replay), error))
            return Fail(error);
    } else if (parser.isSet(speed) || parser.isSet(loop)) {
        return Fail(QStringLiteral("--speed and --loop go with --replay FILE"));
    }

    const bool replaying = settings.Replay.File != nullptr;
    sim::TSimServer server(std::move(settings));
    if (!server.Listen(portNumber, error))
        return Fail(QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(portNumber).arg(error));
    std::printf("PORT %d\n", server.Port());
    std::fflush(stdout);
    std::fprintf(stderr, "wingload-sim: listening on 127.0.0.1:%d for user \"%s\"\n", server.Port(),
                 userName.toLocal8Bit().constData());
    if (replaying)
        std::fprintf(stderr, "wingload-sim: replaying %s\n", qPrintable(parser.value(replay)));
    std::fflush(stderr);
    return app.exec();
}
