#include "TestBroker.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <unistd.h>

namespace {

QString RandomSecret() {
    static constexpr char Alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString s;
    for (int i = 0; i < 20; ++i)
        s += QLatin1Char(Alphabet[QRandomGenerator::system()->bounded(int(sizeof Alphabet) - 1)]);
    return s;
}

// A port nobody listens on now; the WebSocket listener binds every interface, so ask there.
int FreePort() {
    QTcpServer server;
    server.listen(QHostAddress::Any, 0);
    return server.serverPort();
}

TStatus Run(const QString& program, const QStringList& arguments, const QString& dir) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return TStatus::Failure(program + QStringLiteral(" failed: ") +
                                QString::fromLocal8Bit(p.readAll()));
    return TStatus::Success();
}

bool Listening(int port) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    return socket.waitForConnected(200);
}

} // namespace

QString TTestBroker::Missing() {
    for (const char* program : {"mosquitto", "mosquitto_passwd", "openssl"})
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty() &&
            QStandardPaths::findExecutable(QLatin1String(program), {QStringLiteral("/usr/sbin")})
                .isEmpty())
            return QStringLiteral("%1 is not installed (./run setup installs it)")
                .arg(QLatin1String(program));
    return {};
}

TTestBroker::TTestBroker() : PublisherSecret(RandomSecret()), ViewerSecret(RandomSecret()) {}

TTestBroker::~TTestBroker() {
    Thaw();
    Kill();
}

QString TTestBroker::CaFile() const {
    return Dir.filePath(QStringLiteral("ca.crt"));
}

QString TTestBroker::Log() const {
    QFile f(Dir.filePath(QStringLiteral("broker.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

double TTestBroker::CpuSeconds() const {
    if (!Process || Process->state() != QProcess::Running)
        return 0;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(Process->processId()));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

TStatus TTestBroker::Start(const QString& webDir, bool tls) {
    if (!Dir.isValid())
        return TStatus::Failure(QStringLiteral("no temporary folder"));
    if (tls)
        if (TStatus s = MakeCertificates(); !s)
            return s;
    // A port picked free may be taken before the broker binds it: then new ones.
    TStatus started = TStatus::Failure(QStringLiteral("not started"));
    for (int attempt = 0; attempt < 4 && !started; ++attempt) {
        Mqtt = FreePort();
        Ws = FreePort();
        Tls = tls ? FreePort() : 0;
        if (TStatus s = Configure(webDir, tls); !s)
            return s;
        started = Launch();
    }
    return started;
}

TStatus TTestBroker::Configure(const QString& webDir, bool tls) {
    const QString web = webDir.isEmpty() ? Dir.filePath(QStringLiteral("web")) : webDir;
    QDir().mkpath(web);
    QFile users(Dir.filePath(QStringLiteral("users")));
    if (!users.open(QIODevice::WriteOnly) ||
        !users.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return TStatus::Failure(QStringLiteral("cannot write the users file"));
    users.write(
        QStringLiteral("wingload:%1\nviewer:%2\n").arg(PublisherSecret, ViewerSecret).toUtf8());
    users.close();
    QStringList arguments = {QStringLiteral(WL_BROKER_CONF_SCRIPT), Dir.path(),
                             QString::number(Mqtt), QString::number(Ws), web};
    if (tls)
        arguments << QString::number(Tls) << Dir.filePath(QStringLiteral("server.crt"))
                  << Dir.filePath(QStringLiteral("server.key"));
    return Run(QStringLiteral("bash"), arguments, Dir.path());
}

TStatus TTestBroker::MakeCertificates() {
    const QString openssl = QStringLiteral("openssl");
    const QStringList ec = {QStringLiteral("-newkey"), QStringLiteral("ec"),
                            QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"),
                            QStringLiteral("-nodes")};
    QFile ext(Dir.filePath(QStringLiteral("server.ext")));
    if (!ext.open(QIODevice::WriteOnly))
        return TStatus::Failure(QStringLiteral("cannot write server.ext"));
    ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n");
    ext.close();
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
              QStringList{"-keyout", "ca.key", "-out", "ca.crt", "-days", "2", "-subj",
                          "/CN=Wingload test authority"},
          QStringList{QStringLiteral("req")} + ec +
              QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost"},
          QStringList{"x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
                      "-CAcreateserial", "-out", "server.crt", "-days", "2", "-extfile",
                      "server.ext"}})
        if (TStatus s = Run(openssl, arguments, Dir.path()); !s)
            return s;
    return TStatus::Success();
}

TStatus TTestBroker::Launch() {
    Process = std::make_unique<QProcess>();
    Process->setProcessChannelMode(QProcess::MergedChannels);
    Process->setStandardOutputFile(Dir.filePath(QStringLiteral("broker.log")), QIODevice::Append);
    Process->start(QStringLiteral("mosquitto"),
                   {QStringLiteral("-c"), Dir.filePath(QStringLiteral("mosquitto.conf"))});
    if (!Process->waitForStarted(10000))
        return TStatus::Failure(QStringLiteral("mosquitto did not start"));
    for (int i = 0; i < 100; ++i) {
        if (Process->state() != QProcess::Running)
            return TStatus::Failure(QStringLiteral("mosquitto ended: ") + Log());
        if (Listening(Mqtt) && Listening(Ws) && (Tls == 0 || Listening(Tls)))
            return TStatus::Success();
        QThread::msleep(50);
    }
    return TStatus::Failure(QStringLiteral("mosquitto does not listen: ") + Log());
}

void TTestBroker::Kill() {
    if (!Process || Process->state() == QProcess::NotRunning)
        return;
    Process->kill();
    Process->waitForFinished(10000);
}

TStatus TTestBroker::Restart() {
    Kill();
    return Launch();
}

void TTestBroker::Freeze() {
    if (Process && Process->state() == QProcess::Running)
        ::kill(pid_t(Process->processId()), SIGSTOP);
}

void TTestBroker::Thaw() {
    if (Process && Process->state() == QProcess::Running)
        ::kill(pid_t(Process->processId()), SIGCONT);
}

TBrokerOptions TTestBroker::AnonymousOptions(const QString& prefix) const {
    TBrokerOptions o;
    o.Address.Host = "127.0.0.1";
    o.Address.Port = Mqtt;
    o.Address.Prefix = "wingload/" + prefix.toStdString();
    o.ReconnectDelayMin = 1;
    o.ReconnectDelayMax = 1;
    return o;
}

TBrokerOptions TTestBroker::PublisherOptions(const QString& prefix) const {
    TBrokerOptions o = AnonymousOptions(prefix);
    o.User = QStringLiteral("wingload");
    o.Password = PublisherSecret;
    return o;
}

TBrokerOptions TTestBroker::ViewerOptions(const QString& prefix) const {
    TBrokerOptions o = AnonymousOptions(prefix);
    o.User = QStringLiteral("viewer");
    o.Password = ViewerSecret;
    return o;
}
