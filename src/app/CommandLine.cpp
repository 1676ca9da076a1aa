/*
 * Turns the command line into TProgramOptions in two passes. The first runs before any application
 * object exists and ends the program if only a text is wanted; the second parses again with the
 * QApplication made, checks the values and fills the options. Both passes build their parser with
 * the same description, so they know the same options. Checks stop at the first fault, which is
 * printed to stderr and passed up as false; the options may be partly filled by then.
 */
#include "CommandLine.h"

#include "BrokerOptions.h"
#include "Translations.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

namespace {

constexpr const char* RecordVariable = "WINGLOAD_RECORD";

// Option names are held without their dashes, as QCommandLineParser takes them; messages add the
// "--" themselves. The same constants serve to describe an option and to look it up, so the two
// cannot drift apart.
const QString PortOption = QStringLiteral("port");
const QString RecordOption = QStringLiteral("record");
const QString DefaultsOption = QStringLiteral("defaults");
const QString PublishOption = QStringLiteral("publish");
const QString SubscribeOption = QStringLiteral("subscribe");
const QString UserOption = QStringLiteral("broker-user");
const QString PasswordFileOption = QStringLiteral("broker-password-file");
const QString CaOption = QStringLiteral("broker-ca");
const QString CertOption = QStringLiteral("broker-cert");
const QString KeyOption = QStringLiteral("broker-key");

// Each of these options has a value name, which makes the parser demand a value: a bare
// --broker-user at the end of the line is a parse fault, reported before ReadBroker runs.
QList<QCommandLineOption> BrokerOptionList() {
    const QString url = QStringLiteral("mqtt://HOST[:PORT]/PREFIX");
    return {
        QCommandLineOption(PublishOption,
                           QStringLiteral("Also publish every reading and the data server link's "
                                          "state to this MQTT broker (mqtts:// for TLS)."),
                           url),
        QCommandLineOption(SubscribeOption,
                           QStringLiteral("Show the console only, fed with the readings another "
                                          "program publishes to this broker: no data server."),
                           url),
        QCommandLineOption(UserOption, QStringLiteral("User name at the broker."),
                           QStringLiteral("NAME")),
        QCommandLineOption(PasswordFileOption,
                           QStringLiteral("Read the broker password from the first line of FILE "
                                          "(else from the environment variable %1).")
                               .arg(QLatin1String(kBrokerPasswordVariable)),
                           QStringLiteral("FILE")),
        QCommandLineOption(CaOption,
                           QStringLiteral("TLS: the authority that signed the broker's "
                                          "certificate (else the system's)."),
                           QStringLiteral("FILE")),
        QCommandLineOption(CertOption, QStringLiteral("TLS: our own certificate."),
                           QStringLiteral("FILE")),
        QCommandLineOption(KeyOption, QStringLiteral("TLS: the key of our own certificate."),
                           QStringLiteral("FILE")),
    };
}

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
    parser.addOptions(BrokerOptionList());
}

// The result is false in each case, so that a check can print its reason and leave its function in
// one return statement.
bool Refuse(const QString& why) {
    std::fprintf(stderr, "wingload: %s\n", qPrintable(why));
    return false;
}

// The broker of --publish or --subscribe, with its credentials and TLS files; nothing when
// neither is given.
bool ReadBroker(const QCommandLineParser& parser, TProgramOptions& options) {
    const bool publish = parser.isSet(PublishOption), subscribe = parser.isSet(SubscribeOption);
    if (publish && subscribe)
        return Refuse(QStringLiteral("--publish and --subscribe exclude each other"));
    // Options that only make sense with a broker are refused here rather than ignored:
    // --broker-user bob alone gives "--broker-user needs --publish or --subscribe". With several
    // of them, only the first in the list's order is named. None of them given is the ordinary
    // case of a run without a broker.
    if (!publish && !subscribe) {
        for (const QString& o : {UserOption, PasswordFileOption, CaOption, CertOption, KeyOption})
            if (parser.isSet(o))
                return Refuse(QStringLiteral("--%1 needs --publish or --subscribe").arg(o));
        return true;
    }
    // Exactly one of the two options is set from here on, so testing publish alone picks the right
    // address.
    auto address = ParseBrokerUrl(parser.value(publish ? PublishOption : SubscribeOption));
    if (!address)
        return Refuse(address.Reason());
    // Filled as a local and moved into the options only after the last check, so a refusal leaves
    // options.Publish and options.Subscribe untouched. An option that was not given reads as an
    // empty string.
    TBrokerOptions broker;
    broker.Address = *address;
    broker.User = parser.value(UserOption);
    broker.CaFile = parser.value(CaOption);
    broker.CertFile = parser.value(CertOption);
    broker.KeyFile = parser.value(KeyOption);
    if (!broker.Address.Tls && !(broker.CaFile + broker.CertFile + broker.KeyFile).isEmpty())
        return Refuse(QStringLiteral("the TLS files need an mqtts:// address"));
    // Read last, so a command line refused for its address or TLS files never gets as far as the
    // password file. Without --broker-password-file the path passed is empty.
    auto password = ReadBrokerPassword(parser.value(PasswordFileOption));
    if (!password)
        return Refuse(password.Reason());
    broker.Password = *password;
    (publish ? options.Publish : options.Subscribe) = std::move(broker);
    return true;
}

} // namespace

// argc is taken by reference because QCoreApplication keeps a reference to it and may remove the
// arguments it handles itself.
void AnswerTextRequests(int& argc, char** argv) {
    // Built by hand because QCoreApplication::arguments() needs an application object. The
    // program's name, argv[0], stays in front, since the parser skips the first entry.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // parse() only reports whether the line could be read; process(), used further down, would
    // print and exit on a fault.
    QCommandLineParser look;
    DescribeOptions(look);
    // A command line holding the window system's own options (-display, -platform) reads as a
    // fault here and waits for the application object, which takes those off first.
    if (!look.parse(arguments))
        return;
    // isSet knows an option by each of its names, so -h and -v count as well. --help-all is a
    // separate option and does not count as help.
    if (!look.isSet(QStringLiteral("help")) && !look.isSet(QStringLiteral("version"))) {
        // Qt's options in --help-all's list come from the widgets' application object: it is
        // made as usual, on a platform that shows nothing and needs no display, and prints it.
        if (look.isSet(QStringLiteral("help-all")))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return;
    }
    // Made only once help or version is known to be asked for. process() then ends the program
    // inside this block, so the QApplication is never made beside this object.
    QCoreApplication app(argc, argv);
    InstallRussianQtTranslations(app);
    QCommandLineParser parser;
    DescribeOptions(parser);
    parser.process(app); // prints the help or the version and exits
}

bool ReadCommandLine(const QApplication& app, TProgramOptions& options) {
    QCommandLineParser parser;
    DescribeOptions(parser);
    parser.process(app); // prints the help, the version or the fault and exits
    // The program takes options only. For "a.csv b.csv" the message names a.csv, the first one.
    if (!parser.positionalArguments().isEmpty())
        return Refuse(QStringLiteral("unexpected argument %1")
                          .arg(parser.positionalArguments().constFirst()));
    options.StoredSettings = !parser.isSet(DefaultsOption);
    // The option wins over the variable: --record a.csv with WINGLOAD_RECORD=b.csv records into
    // a.csv. An unset or empty variable gives an empty name, which means no recording; only an
    // explicitly empty --record is refused below.
    options.RecordFile = parser.isSet(RecordOption) ? parser.value(RecordOption)
                                                    : qEnvironmentVariable(RecordVariable);
    if (parser.isSet(RecordOption) && options.RecordFile.isEmpty())
        return Refuse(QStringLiteral("--record takes a file name"));
    if (!ReadBroker(parser, options))
        return false;
    // Without --port, options.Port keeps what the caller put there, and the port field is left to
    // the stored settings or its own default.
    if (!parser.isSet(PortOption))
        return true;
    bool ok = false;
    // toInt clears ok for text that is not wholly a number, such as "80a" or an empty value. The
    // range test then turns away 0 and 65536, which parse well.
    const int number = parser.value(PortOption).toInt(&ok);
    if (!ok || number < 1 || number > 65535)
        return Refuse(QStringLiteral("--port takes a port from 1 to 65535, not \"%1\"")
                          .arg(parser.value(PortOption)));
    // Written back from the number, not copied, so that "0080" reaches the port field as "80".
    options.Port = QString::number(number);
    return true;
}
