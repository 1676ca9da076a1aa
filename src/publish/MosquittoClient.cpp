/*
 * Wraps a libmosquitto handle and turns its C callbacks into a state, a reason text and calls to
 * the owner's handlers. Create makes the handle, lets Configure set everything that must be in
 * place before connecting, and only then asks for the connection; nothing travels until Start runs
 * the loop thread. From then on the static callbacks get the object back through the pointer given
 * to mosquitto_new. State and text are written on the loop thread and read from others, so one is
 * atomic and the other sits behind a mutex.
 */
#include "MosquittoClient.h"

#include <QFile>

#include <mosquitto.h>

#include <array>
#include <random>

namespace {

void InitLibrary() {
    // Once for the process; libmosquitto keeps what it set up until the process ends.
    static std::once_flag once;
    // mosquitto_lib_init is not thread-safe; call_once makes a second thread creating a client
    // wait until the first has finished here.
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// A broker drops an older connection when a new one arrives with the same client id, so two
// programs with one prefix need different tags. The tag is a dash and twelve hex digits, 13
// characters, which fits the buffer; the mask keeps the second number to four digits.
std::string ClientId(const std::string& prefix) {
    std::random_device random;
    char tag[20];
    std::snprintf(tag, sizeof tag, "-%08x%04x", unsigned(random()), unsigned(random() & 0xffff));
    return prefix + tag;
}

QString Because(const char* what, int rc) {
    return QString::fromLatin1(what) + QStringLiteral(": ") +
           QString::fromUtf8(mosquitto_strerror(rc));
}

// An empty name means the option is not set and passes. The file is opened only as a test and
// closed again when the temporary QFile goes, so that the failure can name the file and its role.
TStatus CheckReadable(const QString& file, const char* what) {
    if (file.isEmpty() || QFile(file).open(QIODevice::ReadOnly))
        return TStatus::Success();
    return TStatus::Failure(QStringLiteral("cannot read the %1 %2").arg(QLatin1String(what), file));
}

TStatus SetTls(mosquitto* m, const TBrokerOptions& o) {
    for (const auto& [file, what] : std::array<std::pair<const QString*, const char*>, 3>{
             {{&o.CaFile, "certificate authority file"},
              {&o.CertFile, "client certificate"},
              {&o.KeyFile, "client key"}}})
        if (TStatus s = CheckReadable(*file, what); !s)
            return s;
    // Both or neither: the comparison is true exactly when one of the two names is missing.
    if (o.CertFile.isEmpty() != o.KeyFile.isEmpty())
        return TStatus::Failure(QStringLiteral("a client certificate needs its key, and a key "
                                               "its certificate"));
    // These arrays must live until mosquitto_tls_set returns, as it is handed pointers into them.
    const QByteArray ca = o.CaFile.toLocal8Bit(), cert = o.CertFile.toLocal8Bit(),
                     key = o.KeyFile.toLocal8Bit();
    // Without a file of our own, the system's authorities.
    const int rc = mosquitto_tls_set(m, ca.isEmpty() ? nullptr : ca.constData(),
                                     ca.isEmpty() ? "/etc/ssl/certs" : nullptr,
                                     cert.isEmpty() ? nullptr : cert.constData(),
                                     key.isEmpty() ? nullptr : key.constData(), nullptr);
    if (rc != MOSQ_ERR_SUCCESS)
        return TStatus::Failure(Because("TLS", rc));
    return TStatus::Success();
}

} // namespace

// The enum's value is the index, so the names must stay in the order of TBrokerState: Connecting
// is 0, Lost is 3. A new state needs a name here and a larger array.
const char* BrokerStateName(TBrokerState state) {
    static constexpr std::array<const char*, 4> Names = {"connecting", "connected", "refused",
                                                         "lost"};
    return Names[std::size_t(state)];
}

TResult<std::unique_ptr<TMosquittoClient>>
TMosquittoClient::Create(const TBrokerOptions& options, const std::string& idPrefix,
                         THandlers handlers, const TWill* will, unsigned sendMaximum) {
    InitLibrary();
    // The object stays at one heap address while the unique_ptr moves to the caller, so the raw
    // pointer given to libmosquitto below remains valid. On an early failure return the destructor
    // frees the handle, if there is one.
    std::unique_ptr<TMosquittoClient> client(new TMosquittoClient);
    client->Handlers = std::move(handlers);
    client->Handle = mosquitto_new(ClientId(idPrefix).c_str(), true, client.get());
    if (!client->Handle)
        return TStatus::Failure(QStringLiteral("cannot make an MQTT client"));
    // Must come before the connect call: the will and the credentials are part of the first packet
    // to the broker.
    if (TStatus s = client->Configure(options, will, sendMaximum); !s)
        return s;
    const int rc = mosquitto_connect_async(client->Handle, options.Address.Host.c_str(),
                                           options.Address.Port, options.KeepAliveSeconds);
    // A broker that is not there yet is tried again by the loop; anything else is for good.
    if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_ERRNO)
        return TStatus::Failure(Because("cannot reach the broker", rc));
    return client;
}

TStatus TMosquittoClient::Start() {
    if (const int rc = mosquitto_loop_start(Handle); rc != MOSQ_ERR_SUCCESS)
        return TStatus::Failure(Because("cannot start the MQTT loop", rc));
    // Set only after the thread really started, so that Stop never waits for one that does not
    // exist.
    LoopRunning = true;
    return TStatus::Success();
}

TStatus TMosquittoClient::Configure(const TBrokerOptions& o, const TWill* will,
                                    unsigned sendMaximum) {
    mosquitto* m = Handle;
    mosquitto_int_option(m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // A reading is a small message 50 times a second: sent at once, not held back by Nagle's
    // algorithm until the last one is acknowledged.
    mosquitto_int_option(m, MOSQ_OPT_TCP_NODELAY, 1);
    // 0 leaves libmosquitto's own limit on messages in flight. The option takes at most 65535, so
    // 100000 becomes 65535.
    if (sendMaximum > 0)
        mosquitto_int_option(m, MOSQ_OPT_SEND_MAXIMUM, int(std::min(sendMaximum, 65535u)));
    if (!o.User.isEmpty()) {
        QByteArray user = o.User.toUtf8(), password = o.Password.toUtf8();
        const int rc = mosquitto_username_pw_set(
            m, user.constData(), o.Password.isEmpty() ? nullptr : password.constData());
        // Done before rc is looked at, so the failure return below leaves no password in this
        // temporary either.
        password.fill('\0'); // libmosquitto keeps its own copy
        if (rc != MOSQ_ERR_SUCCESS)
            return TStatus::Failure(Because("user name", rc));
    }
    if (o.Address.Tls)
        if (TStatus s = SetTls(m, o); !s)
            return s;
    if (will) {
        // QoS 1 and retained, so a viewer that subscribes after the client vanished still gets the
        // will.
        const int rc = mosquitto_will_set(m, will->Topic.c_str(), int(will->Payload.size()),
                                          will->Payload.data(), 1, true);
        if (rc != MOSQ_ERR_SUCCESS)
            return TStatus::Failure(Because("will", rc));
    }
    // The upper delay is never below the lower one: a minimum of 5 with a maximum of 2 gives 5 and
    // 5. The last argument makes the delay grow between attempts instead of staying at the
    // minimum.
    mosquitto_reconnect_delay_set(m, std::max(1u, o.ReconnectDelayMin),
                                  std::max(o.ReconnectDelayMin, o.ReconnectDelayMax), true);
    mosquitto_connect_callback_set(m, &TMosquittoClient::OnConnect);
    mosquitto_disconnect_callback_set(m, &TMosquittoClient::OnDisconnect);
    mosquitto_publish_callback_set(m, &TMosquittoClient::OnPublish);
    mosquitto_message_callback_set(m, &TMosquittoClient::OnMessage);
    return TStatus::Success();
}

TMosquittoClient::~TMosquittoClient() {
    Stop();
    if (Handle)
        mosquitto_destroy(Handle);
}

void TMosquittoClient::Stop() {
    if (!LoopRunning)
        return;
    LoopRunning = false;
    // The order matters: loop_stop without force waits until the thread ends by itself, which it
    // does only after a disconnect was asked for.
    mosquitto_disconnect(Handle);
    mosquitto_loop_stop(Handle, false);
}

QString TMosquittoClient::StateText() const {
    // The loop thread may be assigning Text at this moment; the copy is made while the lock is
    // held.
    const std::lock_guard lock(TextMutex);
    return Text;
}

// The text is written before the state, so whoever sees the new state then reads its text or a
// later one. A null reason clears the text.
void TMosquittoClient::SetState(TBrokerState state, const char* reason) {
    {
        const std::lock_guard lock(TextMutex);
        Text = reason ? QString::fromUtf8(reason) : QString();
    }
    CurrentState.store(state);
}

// True means queued, not delivered. libmosquitto copies the payload, so the caller may reuse its
// buffer at once.
bool TMosquittoClient::Publish(const std::string& topic, const std::string& payload, int qos,
                               bool retain, int* mid) {
    return mosquitto_publish(Handle, mid, topic.c_str(), int(payload.size()), payload.data(), qos,
                             retain) == MOSQ_ERR_SUCCESS;
}

// The client connects with a clean session, so the broker forgets subscriptions when the
// connection ends. Call this after every connect, for instance from the Connected handler; without
// a connection it returns false.
bool TMosquittoClient::Subscribe(const std::string& pattern, int qos) {
    return mosquitto_subscribe(Handle, nullptr, pattern.c_str(), qos) == MOSQ_ERR_SUCCESS;
}

void TMosquittoClient::OnConnect(mosquitto*, void* self, int rc) {
    auto* c = static_cast<TMosquittoClient*>(self);
    if (rc != 0) {
        c->SetState(TBrokerState::Refused, mosquitto_connack_string(rc));
        return;
    }
    // The state changes before the handler runs. Otherwise the publisher could store a new link
    // state just after its handler had sent the old one, still see "not connected", and leave the
    // broker with the old one.
    c->SetState(TBrokerState::Connected, nullptr);
    if (c->Handlers.Connected)
        c->Handlers.Connected();
}

// An rc of 0 means we asked for the disconnect ourselves; the state then stays as it was.
void TMosquittoClient::OnDisconnect(mosquitto*, void* self, int rc) {
    auto* c = static_cast<TMosquittoClient*>(self);
    // A refusal stays a refusal: the connection that follows it ends too.
    if (rc != 0 && c->State() != TBrokerState::Refused)
        c->SetState(TBrokerState::Lost, mosquitto_strerror(rc));
}

void TMosquittoClient::OnPublish(mosquitto*, void* self, int mid) {
    auto* c = static_cast<TMosquittoClient*>(self);
    if (c->Handlers.Acknowledged)
        c->Handlers.Acknowledged(mid);
}

// The message belongs to libmosquitto and is freed after this callback, so a handler must copy
// what it wants to keep.
void TMosquittoClient::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto* c = static_cast<TMosquittoClient*>(self);
    if (c->Handlers.Message && message)
        c->Handlers.Message(*message);
}
