#pragma once
// Runs wingload-sim (built beside the tests) on an ephemeral port of 127.0.0.1 with a
// password of its own, and stops it again.

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

class SimProcess {
public:
    // The user name the simulator accepts.
    static QString User() { return QStringLiteral("pilot"); }

    SimProcess() {
        // A fresh password every run; it reaches the simulator through its environment only.
        Password = QStringLiteral("pw%1").arg(QRandomGenerator::global()->generate64(), 0, 36);
    }
    ~SimProcess() { Stop(); }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    static QString Program() {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/wingload-sim");
    }

    // Starts the simulator with extra arguments (fault modes); false when it did not report
    // its port.
    bool Start(const QStringList& extra = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WINGLOAD_SIM_PASSWORD"), Password);
        Process.setProcessEnvironment(env);
        // It logs every request; nobody reads that here, and a full pipe would stall it.
        Process.setStandardErrorFile(QProcess::nullDevice());
        Process.start(Program(), QStringList{"--port", "0", "--user", User()} + extra);
        if (!Process.waitForStarted(10000))
            return false;
        QByteArray out;
        while (!out.contains('\n')) {
            if (!Process.waitForReadyRead(10000))
                return false;
            out += Process.readAllStandardOutput();
        }
        const QByteArray line = out.left(out.indexOf('\n')).trimmed();
        if (!line.startsWith("PORT "))
            return false;
        bool ok = false;
        Port = line.mid(5).toInt(&ok);
        return ok && Port > 0;
    }

    void Stop() {
        if (Process.state() == QProcess::NotRunning)
            return;
        Process.terminate();
        if (!Process.waitForFinished(5000)) {
            Process.kill();
            Process.waitForFinished(5000);
        }
    }

    QString Password;
    int Port = 0;

private:
    QProcess Process;
};
