#pragma once
// Where the broker is and how to log in to it: the address the user gives as
// mqtt://HOST[:PORT]/PREFIX (mqtts:// for TLS), the user name, the password and the TLS files.
//
// The password never comes in the address (it would then stand in the settings, the process
// list and every log line that shows the address): it comes from a file or from the
// environment, as the simulator's does, and nothing here writes it anywhere.

#include "Result.h"

#include <QString>

#include <cstdint>
#include <string>

struct TBrokerAddress {
    bool Tls = false;   // mqtts://
    std::string Host;   // a name or an address; an IPv6 address without its brackets
    int Port = 1883;    // 1883 by default, 8883 with TLS
    std::string Prefix; // the topic levels every topic of ours starts with, "wingload/bench1"
};

// Reads mqtt://HOST[:PORT]/PREFIX or mqtts://...: a host ("[::1]" for an IPv6 address), a
// port from 1 to 65535, and a prefix of one or more topic levels that are not empty and hold
// no wildcard ('+', '#'). A user name or password in the address is refused, as are a query
// or a fragment. The reason of a failure names what is wrong, never the text after '@'.
TResult<TBrokerAddress> ParseBrokerUrl(const QString& url);

// The address as the user would type it again (no credentials are ever in it).
QString BrokerUrlText(const TBrokerAddress& address);

// The environment variable that the broker password may come from.
inline constexpr const char* kBrokerPasswordVariable = "WINGLOAD_BROKER_PASSWORD";

// The broker password: the first line of file when file is given (its line end left out),
// else the variable WINGLOAD_BROKER_PASSWORD, which is then removed from the environment so
// that no program started later inherits it. Empty when neither gives one (a broker without
// passwords). A file that cannot be read, or a password of more than one line, fails.
TResult<QString> ReadBrokerPassword(const QString& file);

struct TBrokerOptions {
    TBrokerAddress Address;
    QString User;     // empty: log in without a user name
    QString Password; // from ReadBrokerPassword; never logged, shown or stored
    // TLS (mqtts://): the certificate authority that signed the broker's certificate (empty:
    // the system's authorities), and our own certificate and key when the broker asks for one.
    QString CaFile;
    QString CertFile;
    QString KeyFile;
    int KeepAliveSeconds = 10;
    // After a lost connection the loop thread tries again after Min seconds, doubling up to
    // Max: a broker that is back is used again within two seconds.
    unsigned ReconnectDelayMin = 1;
    unsigned ReconnectDelayMax = 2;
    // The publisher's bound on its readings and state messages that the broker has not yet
    // acknowledged; at the bound a reading is counted as not published instead of queued.
    // 500 readings are ten seconds at the fastest polling.
    std::uint32_t MaxUnacknowledged = 500;
};
