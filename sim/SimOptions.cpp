#include "SimOptions.h"

#include "Cp1251.h"
#include "Rec1Block.h"
#include "Secrets.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <memory>

namespace sim {

namespace {

constexpr const char* kPasswordVariable = "WINGLOAD_SIM_PASSWORD";

QCommandLineOption Option(const char* name, const char* help, const char* valueName = nullptr,
                          const char* byDefault = nullptr) {
    if (valueName == nullptr)
        return QCommandLineOption(QString::fromUtf8(name), QString::fromUtf8(help));
    return QCommandLineOption(QString::fromUtf8(name), QString::fromUtf8(help),
                              QString::fromUtf8(valueName), QString::fromUtf8(byDefault));
}

// Every option, in the order the help lists them.
struct TOptionSet {
    const QCommandLineOption Port =
        Option("port", "TCP port (0 picks a free one). Default 9099.", "N", "9099");
    const QCommandLineOption User = Option("user", "The one user name that may log in.", "NAME");
    const QCommandLineOption PasswordFile =
        Option("password-file", "File whose first line is the password.", "FILE");
    const QCommandLineOption Harmonics =
        Option("harmonics",
               "Vibrometer harmonics sensor:harmonic:amplitude[:phase-degrees],... "
               "(e.g. 0:3:5.0,0:7:2.0); they replace the defaults of the sensors named. "
               "A fractional harmonic (0:2.5:3) is a tone half-way between two.",
               "LIST");
    const QCommandLineOption Noise = Option(
        "noise", "Uniform noise on the vibrometers as a fraction of their half range.", "F", "0");
    const QCommandLineOption Seed = Option("seed", "Noise seed.", "N", "1");
    const QCommandLineOption FullPrecision = Option(
        "full-precision", "Vibrometer readings carry every digit instead of being rounded to 1e-6, "
                          "so that their spectra hold the configured amplitudes exactly.");
    const QCommandLineOption Fault =
        Option("fault",
               "refuse, silent, late, split, drip, noblock, garbage, longline, closemid or nagle "
               "(acknowledgement and block in two writes, Nagle's algorithm on).",
               "NAME", "none");
    const QCommandLineOption FaultOn =
        Option("fault-on",
               "Acknowledgements spoilt by silent, late, garbage and longline: "
               "login, get or both (default).",
               "WHICH", "both");
    const QCommandLineOption Delay =
        Option("delay", "Pause in ms for late (default 500), split (50) and drip (20).", "MS");
    const QCommandLineOption LineLength =
        Option("line-length", "Length of the longline fault's line. Default 20000.", "N", "20000");
    const QCommandLineOption Replay =
        Option("replay",
               "Serve the readings of a recording made with wingload --record, in "
               "order and at their recorded pace, then answer NOT.",
               "FILE");
    const QCommandLineOption Speed = Option(
        "speed", "Replay X times faster than recorded (0.01 to 10000). Default 1.", "X", "1");
    const QCommandLineOption Loop =
        Option("loop", "After the last reading of the replay, start again with the first.");

    void AddTo(QCommandLineParser& parser) const {
        parser.addOptions({Port, User, PasswordFile, Harmonics, Noise, Seed, FullPrecision, Fault,
                           FaultOn, Delay, LineLength, Replay, Speed, Loop});
    }
};

// The password from the file, or else from the environment; the variable is cleared either way
// so that nothing started from here inherits it.
TResult<QString> ReadPassword(const QString& file) {
    TResult<QString> password = ReadSecret(file, kPasswordVariable, QStringLiteral("password"));
    if (password && password->isEmpty())
        return TStatus::Failure(QStringLiteral("no password: set %1 or give --password-file FILE")
                                    .arg(QLatin1String(kPasswordVariable)));
    return password;
}

// The port, the user and the password.
TStatus ReadLogin(const QCommandLineParser& parser, const TOptionSet& set, TSimOptions& options) {
    bool ok = false;
    options.Port = parser.value(set.Port).toInt(&ok);
    if (!ok || options.Port < 0 || options.Port > 65535)
        return TStatus::Failure(QStringLiteral("bad --port %1").arg(parser.value(set.Port)));

    options.UserName = parser.value(set.User);
    if (options.UserName.isEmpty())
        return TStatus::Failure(QStringLiteral("--user NAME is required"));
    if (options.UserName.contains(QLatin1Char(':')))
        return TStatus::Failure(QStringLiteral("a user name cannot hold ':'"));
    options.Settings.User = ToCp1251(options.UserName);

    const TResult<QString> password = ReadPassword(parser.value(set.PasswordFile));
    if (!password)
        return password.Status();
    options.Settings.Password = ToCp1251(*password);
    return TStatus::Success();
}

// The generated readings: harmonics, noise and precision.
TStatus ReadSignals(const QCommandLineParser& parser, const TOptionSet& set,
                    TSimConfig& signalConfig) {
    QString error;
    if (parser.isSet(set.Harmonics)) {
        std::vector<THarmonic> given;
        if (!ParseHarmonics(parser.value(set.Harmonics), given, error))
            return TStatus::Failure(QStringLiteral("bad --harmonics: %1").arg(error));
        ApplyHarmonics(signalConfig, given);
    }
    bool ok = false;
    signalConfig.Noise = parser.value(set.Noise).toDouble(&ok);
    if (!ok || signalConfig.Noise < 0 || signalConfig.Noise > 1)
        return TStatus::Failure(
            QStringLiteral("bad --noise %1 (0..1)").arg(parser.value(set.Noise)));
    signalConfig.Seed = parser.value(set.Seed).toULongLong(&ok);
    if (!ok)
        return TStatus::Failure(QStringLiteral("bad --seed %1").arg(parser.value(set.Seed)));

    signalConfig.FullPrecision = parser.isSet(set.FullPrecision);
    if (parser.isSet(set.Harmonics) && !CheckReadingsFit(signalConfig, error))
        return TStatus::Failure(QStringLiteral("bad --harmonics: %1").arg(error));
    return TStatus::Success();
}

// The fault, which acknowledgements it spoils, its pause and its long line.
TStatus ReadFault(const QCommandLineParser& parser, const TOptionSet& set, TSimSettings& settings) {
    if (!ParseFault(parser.value(set.Fault), settings.Fault))
        return TStatus::Failure(QStringLiteral("unknown --fault %1").arg(parser.value(set.Fault)));
    const QString on = parser.value(set.FaultOn);
    if (on == QLatin1String("both"))
        settings.FaultOn = TFaultOn::Both;
    else if (on == QLatin1String("login"))
        settings.FaultOn = TFaultOn::Login;
    else if (on == QLatin1String("get"))
        settings.FaultOn = TFaultOn::Get;
    else
        return TStatus::Failure(QStringLiteral("bad --fault-on %1").arg(on));
    bool ok = false;
    if (parser.isSet(set.Delay)) {
        settings.DelayMs = parser.value(set.Delay).toInt(&ok);
        if (!ok || settings.DelayMs < 0 || settings.DelayMs > 600000)
            return TStatus::Failure(QStringLiteral("bad --delay %1").arg(parser.value(set.Delay)));
    }
    settings.LongLineLength = parser.value(set.LineLength).toInt(&ok);
    if (!ok || settings.LongLineLength < 1 || settings.LongLineLength > 10000000)
        return TStatus::Failure(
            QStringLiteral("bad --line-length %1").arg(parser.value(set.LineLength)));
    return TStatus::Success();
}

// A recording to replay in place of the generated readings, its pace and whether it loops.
TStatus ReadReplay(const QCommandLineParser& parser, const TOptionSet& set, TSimOptions& options) {
    if (!parser.isSet(set.Replay)) {
        if (parser.isSet(set.Speed) || parser.isSet(set.Loop))
            return TStatus::Failure(QStringLiteral("--speed and --loop go with --replay FILE"));
        return TStatus::Success();
    }
    for (const QCommandLineOption* generated :
         {&set.Harmonics, &set.Noise, &set.Seed, &set.FullPrecision})
        if (parser.isSet(*generated))
            return TStatus::Failure(QStringLiteral("--%1 shapes generated readings, not a replay")
                                        .arg(generated->names().constFirst()));
    TReplay& replay = options.Settings.Replay;
    bool ok = false;
    replay.Speed = parser.value(set.Speed).toDouble(&ok);
    if (!ok || !(replay.Speed >= 0.01 && replay.Speed <= 10000))
        return TStatus::Failure(
            QStringLiteral("bad --speed %1 (0.01..10000)").arg(parser.value(set.Speed)));
    replay.Loop = parser.isSet(set.Loop);
    options.ReplayPath = parser.value(set.Replay);
    replay.File = std::make_shared<TReplayFile>();
    QString error;
    if (!replay.File->Open(options.ReplayPath, error))
        return TStatus::Failure(error);
    return TStatus::Success();
}

} // namespace

TResult<TSimOptions> ReadOptions(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Serves REC1 sensor records over the Wingload line protocol on 127.0.0.1.\n"
        "The password comes from the environment variable WINGLOAD_SIM_PASSWORD or from\n"
        "--password-file."));
    parser.addHelpOption();
    const TOptionSet set;
    set.AddTo(parser);
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        return TStatus::Failure(
            QStringLiteral("unexpected argument %1").arg(parser.positionalArguments()[0]));

    TSimOptions options;
    options.Settings.Signals = DefaultConfig();
    // One after the other, in this order: the first failure is the one the user sees.
    if (TStatus s = ReadLogin(parser, set, options); !s)
        return s;
    if (TStatus s = ReadSignals(parser, set, options.Settings.Signals); !s)
        return s;
    if (TStatus s = ReadFault(parser, set, options.Settings); !s)
        return s;
    if (TStatus s = ReadReplay(parser, set, options); !s)
        return s;
    return options;
}

} // namespace sim
