#pragma once
// One libmosquitto client whose network loop runs on a thread of its own (mosquitto_loop_start):
// it connects in the background, reconnects after a lost connection on its own, and calls the
// handlers on that thread. The publisher and the subscriber are built on it.
//
// The password goes to libmosquitto and nowhere else; no log callback is installed, and the
// state texts come from libmosquitto's fixed reason texts.

#include "BrokerOptions.h"
#include "Result.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

struct mosquitto;
struct mosquitto_message;

// Where a client stands with its broker.
enum class TBrokerState {
    Connecting, // not yet connected, or trying again after a lost connection
    Connected,
    Refused, // the broker answered and refused us (wrong password, not authorised)
    Lost,    // the connection went; the loop thread is trying again
};
const char* BrokerStateName(TBrokerState state); // "connecting", "connected", ...

class TMosquittoClient {
public:
    // Called on the loop thread.
    struct THandlers {
        std::function<void()> Connected;           // after the broker accepted us
        std::function<void(int mid)> Acknowledged; // a QoS 1 message of ours was acknowledged
        std::function<void(const mosquitto_message&)> Message;
    };
    struct TWill {
        std::string Topic;
        std::string Payload;
    };

    // Sets the client up (credentials, TLS, the will) and starts connecting. Fails on options
    // libmosquitto refuses (a TLS file it cannot read) or a host name that does not resolve;
    // a broker that is not there yet is tried again and again once the loop runs.
    static TResult<std::unique_ptr<TMosquittoClient>>
    Create(const TBrokerOptions& options, const std::string& idPrefix, THandlers handlers,
           const TWill* will = nullptr, unsigned sendMaximum = 0);
    // Disconnects and waits for the loop thread to end.
    ~TMosquittoClient();
    TMosquittoClient(const TMosquittoClient&) = delete;
    TMosquittoClient& operator=(const TMosquittoClient&) = delete;

    // Starts the loop thread, which goes on connecting and calls the handlers from now on.
    TStatus Start();

    TBrokerState State() const { return CurrentState.load(); }
    // The reason of the last refusal or loss, in libmosquitto's words; empty when connected.
    QString StateText() const;

    // Hands a message to libmosquitto's queue; never waits for the network. The message id
    // comes back through Acknowledged for QoS 1. False when libmosquitto refused it.
    bool Publish(const std::string& topic, const std::string& payload, int qos, bool retain,
                 int* mid = nullptr);
    bool Subscribe(const std::string& pattern, int qos);
    // Ends the connection and the loop thread (the destructor does it too); idempotent.
    void Stop();

private:
    TMosquittoClient() = default;
    TStatus Configure(const TBrokerOptions& options, const TWill* will, unsigned sendMaximum);
    void SetState(TBrokerState state, const char* reason);

    static void OnConnect(mosquitto*, void* self, int rc);
    static void OnDisconnect(mosquitto*, void* self, int rc);
    static void OnPublish(mosquitto*, void* self, int mid);
    static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);

    mosquitto* Handle = nullptr;
    THandlers Handlers;
    bool LoopRunning = false;
    std::atomic<TBrokerState> CurrentState{TBrokerState::Connecting};
    mutable std::mutex TextMutex;
    QString Text;
};
