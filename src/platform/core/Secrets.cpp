#include "Secrets.h"

#include <QByteArray>
#include <QFile>

TResult<QString> ReadSecret(const QString& file, const char* variable, const QString& what) {
    QString secret;
    if (!file.isEmpty()) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return TResult<QString>::Failure(
                QStringLiteral("cannot read the %1 file %2: %3").arg(what, file, f.errorString()));
        QByteArray bytes = f.readAll();
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        secret = QString::fromUtf8(bytes);
        bytes.fill('\0');
    } else {
        secret = qEnvironmentVariable(variable);
    }
    qunsetenv(variable);
    if (secret.contains(u'\n') || secret.contains(u'\r'))
        return TResult<QString>::Failure(QStringLiteral("the %1 must be one line").arg(what));
    return secret;
}
