/*
 * Splits an MQTT address into TLS flag, host, port and topic prefix, writes such an address back
 * as text, and gets the broker password through ReadSecret. The parser takes the scheme first,
 * which sets the default port, and cuts the rest at its first slash. The left part goes to
 * ReadAuthority and the right part to ReadPrefix, and both fill the same TBrokerAddress. The first
 * failure ends the parse with its reason, and the partly filled address is dropped.
 */
#include "BrokerOptions.h"

#include "Secrets.h"

#include <QList>
#include <QStringView>

#include <algorithm>

namespace {

TResult<TBrokerAddress> Refuse(const QString& why) {
    return TResult<TBrokerAddress>::Failure(QStringLiteral("broker address: ") + why);
}

// The host and port part: "host", "host:1884", "[::1]", "[::1]:1884".
TStatus ReadAuthority(QStringView text, TBrokerAddress& address) {
    QStringView host = text;
    QStringView port;
    // Brackets come first, because the colons inside an IPv6 address would otherwise be taken for
    // the one before the port. "[::1]:1884" gives the host "::1" and the rest ":1884".
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close < 0)
            return TStatus::Failure(QStringLiteral("an IPv6 address lacks its ']'"));
        host = text.mid(1, close - 1);
        const QStringView rest = text.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(u':'))
            return TStatus::Failure(QStringLiteral("text after the IPv6 address"));
        // Steps over the colon when there is one; a colon with nothing after it is refused below.
        port = rest.mid(rest.isEmpty() ? 0 : 1);
        if (!rest.isEmpty() && port.isEmpty())
            return TStatus::Failure(QStringLiteral("an empty port"));
    } else if (const qsizetype colon = text.indexOf(u':'); colon >= 0) {
        host = text.left(colon);
        port = text.mid(colon + 1);
        if (port.isEmpty())
            return TStatus::Failure(QStringLiteral("an empty port"));
    }
    if (host.isEmpty())
        return TStatus::Failure(QStringLiteral("no host"));
    // A colon passes, since an IPv6 host holds some. Without brackets the text was cut at its
    // first colon, so a bare "::1" has already failed for want of a host.
    for (const QChar c : host)
        if (c.unicode() <= 32 || c.unicode() >= 127 || QStringView(u"/[]#?").contains(c))
            return TStatus::Failure(QStringLiteral("a host name of letters, digits, '.', '-'"));
    address.Host = host.toString().toStdString();
    // Without a port in the text, address.Port keeps the default that the scheme gave it.
    if (!port.isEmpty()) {
        bool ok = false;
        const int value = port.toInt(&ok);
        // toInt() also accepts a sign, so "+1884" has to be caught by looking at the characters.
        const bool digits =
            std::all_of(port.begin(), port.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (!ok || !digits || value < 1 || value > 65535)
            return TStatus::Failure(QStringLiteral("the port must be 1 to 65535"));
        address.Port = value;
    }
    return TStatus::Success();
}

TStatus ReadPrefix(QStringView text, TBrokerAddress& address) {
    if (text.isEmpty())
        return TStatus::Failure(QStringLiteral("no topic prefix after the host"));
    // A leading, trailing or doubled slash shows up as an empty level: "a//b" splits into "a", ""
    // and "b".
    for (const QStringView level : text.split(u'/'))
        if (level.isEmpty())
            return TStatus::Failure(QStringLiteral("an empty topic level in the prefix"));
    // MQTT allows wildcards in subscriptions but not in the topic of a published message. Refusing
    // '#' also keeps out a URL fragment.
    if (text.contains(u'+') || text.contains(u'#'))
        return TStatus::Failure(QStringLiteral("a wildcard ('+' or '#') in the prefix"));
    for (const QChar c : text)
        if (c.unicode() < 32 || c.unicode() == 127)
            return TStatus::Failure(QStringLiteral("a control character in the prefix"));
    address.Prefix = text.toString().toStdString();
    return TStatus::Success();
}

} // namespace

TResult<TBrokerAddress> ParseBrokerUrl(const QString& url) {
    TBrokerAddress address;
    QStringView rest(url);
    if (rest.startsWith(u"mqtt://")) {
        rest = rest.mid(7);
    } else if (rest.startsWith(u"mqtts://")) {
        rest = rest.mid(8);
        address.Tls = true;
        // Set before the authority is read, so that a port in the address replaces it.
        address.Port = 8883;
    } else {
        return Refuse(QStringLiteral("it must start with mqtt:// or mqtts://"));
    }
    const qsizetype slash = rest.indexOf(u'/');
    const QStringView authority = slash < 0 ? rest : rest.left(slash);
    // Looked for before the host is read, and answered with a fixed text, so the refusal repeats
    // nothing of a password typed here. An '@' after the first slash belongs to the prefix and
    // passes.
    if (authority.contains(u'@'))
        return Refuse(QStringLiteral("no user name or password in the address; give them "
                                     "as options"));
    if (rest.contains(u'?'))
        return Refuse(QStringLiteral("no query in the address"));
    if (TStatus s = ReadAuthority(authority, address); !s)
        return Refuse(s.Reason());
    // Comes after the authority, so a bad host or port is reported ahead of a missing prefix.
    if (slash < 0)
        return Refuse(QStringLiteral("no topic prefix after the host"));
    if (TStatus s = ReadPrefix(rest.mid(slash + 1), address); !s)
        return Refuse(s.Reason());
    return address;
}

QString BrokerUrlText(const TBrokerAddress& address) {
    const QString host = QString::fromStdString(address.Host);
    return QStringLiteral("%1://%2:%3/%4")
        .arg(address.Tls ? QStringLiteral("mqtts") : QStringLiteral("mqtt"),
             host.contains(u':') ? u'[' + host + u']' : host)
        .arg(address.Port)
        .arg(QString::fromStdString(address.Prefix));
}

TResult<QString> ReadBrokerPassword(const QString& file) {
    return ReadSecret(file, kBrokerPasswordVariable, QStringLiteral("broker password"));
}
