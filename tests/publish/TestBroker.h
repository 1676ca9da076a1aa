#pragma once
// A mosquitto of the test's own, made from the shipped broker configuration (web/broker) on
// loopback ports it picks itself, with two users: the publisher "wingload" and a viewer
// "viewer", each with a fresh random password. It can be killed, frozen and started again on
// the same ports, as the fault tests need. Used by the tests and the load test.

#include "BrokerOptions.h"
#include "Result.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class TTestBroker {
public:
    // Empty when mosquitto and mosquitto_passwd are there, else what is missing.
    static QString Missing();

    TTestBroker();
    ~TTestBroker(); // kills the broker

    // Writes the configuration and starts the broker; webDir is served on the WebSocket
    // listener (an empty folder of its own when none is given). With tls, a TLS listener too,
    // its certificate signed by an authority made for the test (CaFile()).
    TStatus Start(const QString& webDir = {}, bool tls = false);
    // Kills the broker at once (SIGKILL), as a crash would.
    void Kill();
    // Starts the killed broker again on the same ports, with the same users.
    TStatus Restart();
    // Stops and resumes the broker's process (SIGSTOP, SIGCONT): connected, but silent.
    void Freeze();
    void Thaw();

    int MqttPort() const { return Mqtt; }
    int WebSocketPort() const { return Ws; }
    int TlsPort() const { return Tls; }
    QString CaFile() const;
    const QString& ViewerPassword() const { return ViewerSecret; }
    const QString& PublisherPassword() const { return PublisherSecret; }
    // The CPU time the broker's process has used so far (user and system), for the load test.
    double CpuSeconds() const;
    // The broker's own log so far, for a failing test's message.
    QString Log() const;

    // Options for a client of the given user on the plain MQTT listener, prefix wingload/PREFIX.
    TBrokerOptions PublisherOptions(const QString& prefix) const;
    TBrokerOptions ViewerOptions(const QString& prefix) const;
    TBrokerOptions AnonymousOptions(const QString& prefix) const;

private:
    TStatus Configure(const QString& webDir, bool tls);
    TStatus MakeCertificates();
    TStatus Launch();

    QTemporaryDir Dir;
    std::unique_ptr<QProcess> Process;
    int Mqtt = 0, Ws = 0, Tls = 0;
    QString PublisherSecret, ViewerSecret;
};
