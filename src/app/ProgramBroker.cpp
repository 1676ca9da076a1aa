// The program's broker clients: the publisher, the feed's subscriber after the console, and
// the client window's link state; or, in a viewer, the subscriber whose readings go into the
// feed and the console's title that names the source.

#include "Main.h"
#include "MqttPublisher.h"
#include "MqttSubscriber.h"
#include "Program.h"
#include "UserApp01Main.h"

namespace {

TLinkState LinkStateOf(TcpStatus status) {
    switch (status) {
    case TcpStatus::Resolving:
    case TcpStatus::Connecting:
        return TLinkState::Connecting;
    case TcpStatus::Connected:
        return TLinkState::Connected;
    case TcpStatus::Disconnecting:
    case TcpStatus::Disconnected:
        break;
    }
    return TLinkState::Disconnected;
}

QString RefusalText(const QString& reason) {
    return QStringLiteral("Не удалось подключиться к брокеру MQTT:\n%1").arg(reason);
}

} // namespace

void TProgram::StartPublishing(const TBrokerOptions& options) {
    auto publisher = TMqttPublisher::Create(options);
    if (!publisher) {
        BrokerRefusal = RefusalText(publisher.Reason());
        return;
    }
    BrokerPublisher = std::move(*publisher);
    PublisherToken =
        Readings.Subscribe([publisher = BrokerPublisher.get()](const TReading& reading) {
            publisher->Publish(reading);
        });
    // The client window keeps its own handler of the link's state; ours follows it.
    TcpClient& tcp = *ClientWindow->TCPClient;
    ClientStatusHandler = tcp.OnStatus;
    tcp.OnStatus = [this](TcpStatus status, const QString& text) {
        if (ClientStatusHandler)
            ClientStatusHandler(status, text);
        BrokerPublisher->PublishLink(LinkStateOf(status), text);
    };
    BrokerPublisher->PublishLink(TLinkState::Disconnected, QString());
}

void TProgram::StartViewing(const TBrokerOptions& options) {
    ConsoleWindow->setWindowTitle(ConsoleWindow->windowTitle() + QStringLiteral(" — просмотр ") +
                                  BrokerUrlText(options.Address));
    TMqttSubscriber::THooks hooks;
    hooks.Reading = [this](const TReceivedReading& received) {
        Readings.Publish(received.Reading);
    };
    hooks.Presence = [this](const TPublisherPresence& presence) {
        SourceIsOnline = presence.Online;
        SourceSessionId = presence.Session;
    };
    auto subscriber = TMqttSubscriber::Create(options, std::move(hooks));
    if (!subscriber) {
        BrokerRefusal = RefusalText(subscriber.Reason());
        return;
    }
    BrokerSubscriber = std::move(*subscriber);
}

void TProgram::StopBroker() {
    // Nothing more arrives for the feed, and the client's link state goes to its own handler
    // alone; the publisher then says it is offline.
    BrokerSubscriber.reset();
    if (!BrokerPublisher)
        return;
    Readings.Unsubscribe(PublisherToken);
    if (ClientWindow && ClientWindow->TCPClient)
        ClientWindow->TCPClient->OnStatus = std::move(ClientStatusHandler);
    BrokerPublisher.reset();
}
