#pragma once

#include "core/Export.h"
#include "model/ActionData.h"
#include "model/ChatMessage.h"
#include "model/ConnectionMessages.h"
#include "model/EventData.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

namespace mivora {

// The subscriptions of one chat state: the event bus's records of its own
// connection (another chat's are ignored), the screens' typing actions and the
// client-action bus, each re-emitted as a signal on the GUI thread in arrival
// order. Client actions are sorted here: a rating or a filled form is passed on
// at once; a postback only after `postbackQuiet` without a further postback
// (the last of a burst wins); any other kind only as `actionReceived`.
//
// Lives on the GUI thread; subscribe() once. Subscriptions end with the object
// or at unsubscribe().
class MIVORA_EXPORT ChatBindings : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds postbackQuiet {111};

    // `route`: the chat's connection (SocketClient::route()).
    explicit ChatBindings(QString route, QObject *parent = nullptr);

    // Makes the subscriptions, in the order setup, info, typing actions, client
    // actions, events, messages.
    void subscribe();
    // Ends every subscription and drops a waiting postback; for good.
    void unsubscribe();

Q_SIGNALS:
    void setupReceived(const mivora::SetupMessage &message);
    void infoReceived(const mivora::InfoMessage &message);
    void typingReceived(const mivora::ActionData &action);
    // Every client action, as it arrives.
    void actionReceived(const mivora::ActionData &action);
    // A rating or a filled form, to send now.
    void actionToSend(const mivora::ActionData &action);
    // The last postback of a burst.
    void postbackSettled(const std::shared_ptr<mivora::Postback> &postback);
    void eventReceived(const mivora::EventData &event);
    void messageReceived(const std::shared_ptr<mivora::ChatMessage> &message);

private:
    void sortAction(const ActionData &action);

    QString m_route;
    QTimer m_postbackTimer;
    std::shared_ptr<Postback> m_pendingPostback;
    bool m_subscribed = false;
};

} // namespace mivora
