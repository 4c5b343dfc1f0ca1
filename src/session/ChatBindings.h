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
#include <deque>
#include <memory>
#include <variant>

namespace mivora {

// The subscriptions of one chat state: the event bus's records of its own
// connection (another chat's are ignored), the screens' typing actions and the
// client-action bus, each re-emitted as a signal on the GUI thread in arrival
// order. Client actions are sorted here: a rating or a filled form is passed on
// at once; a postback only after `postbackQuiet` without a further postback
// (the last of a burst wins); any other kind only as `actionReceived`.
//
// Every record is re-emitted in arrival order, whatever thread sent it. Those
// the socket thread sends wait in a queue and are re-emitted on the GUI thread
// in shares: a share ends once it took `deliveryShare`, and the next one follows
// on a later turn of the event loop, so a long history arriving at once never
// holds the GUI thread for longer than that. A record sent on the GUI thread is
// re-emitted at once when none is waiting, else behind them. A receiver that
// throws ends its share; the rest follow on later turns.
//
// Lives on the GUI thread; subscribe() once. Subscriptions end with the object,
// at unsubscribe() (records still waiting are dropped), at drain() (they are
// re-emitted in shares on later turns) or at finish() (they are re-emitted at
// once).
class MIVORA_EXPORT ChatBindings : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds postbackQuiet {111};
    static constexpr std::chrono::milliseconds deliveryShare {2};

    // `route`: the chat's connection (SocketClient::route()).
    explicit ChatBindings(QString route, QObject *parent = nullptr);
    ~ChatBindings() override;

    // Makes the subscriptions, in the order setup, info, typing actions, client
    // actions, events, messages.
    void subscribe();
    // Ends every subscription and drops the waiting records and postback; for good.
    void unsubscribe();
    // Ends every subscription, keeping the records received so far: those still
    // waiting are re-emitted in order, in shares on later turns (an exception of
    // a receiver is reported and the rest go on), then drained() is emitted, on
    // a later turn also when none waited.
    void drain();
    // Re-emits every record received so far that is still waiting, at once and
    // in order (an exception of a receiver is reported and the rest go on),
    // then unsubscribes; drained() follows when a drain() was under way.
    void finish();
    // The length of a share (tests). At least one record is re-emitted per share.
    void setShare(std::chrono::nanoseconds share) { m_share = share; }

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
    // A drain() has re-emitted every record it kept.
    void drained();

private:
    struct Inbox;
    using Record = std::variant<SetupMessage, InfoMessage, EventData, std::shared_ptr<ChatMessage>>;

    void sortAction(const ActionData &action);
    static bool onGuiThread();
    // Queues a record another thread sent and has it delivered on the GUI thread.
    static void post(const std::shared_ptr<Inbox> &inbox, Record record);
    // Has the waiting records delivered on a later turn, unless that is asked already.
    static void schedule(const std::shared_ptr<Inbox> &inbox);
    // A record sent on the GUI thread.
    void receive(Record record);
    // Moves what the inbox holds behind m_waiting.
    void takeInbox();
    void deliver(const Record &record);
    // Re-emits the waiting records, for up to a share (at least one); true when
    // the object was destroyed by a receiver.
    bool deliverShare();
    void deliverWaiting();
    void deliverDraining();

    const QString m_route;
    const std::shared_ptr<Inbox> m_inbox;
    // Taken from the inbox, in arrival order, not yet re-emitted (GUI thread).
    std::deque<Record> m_waiting;
    std::chrono::nanoseconds m_share = deliveryShare;
    QTimer m_postbackTimer;
    std::shared_ptr<Postback> m_pendingPostback;
    bool m_subscribed = false;
    bool m_draining = false;
};

} // namespace mivora
