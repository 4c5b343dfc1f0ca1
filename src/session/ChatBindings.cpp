#include "session/ChatBindings.h"

#include "core/MainThread.h"
#include "model/ActionDataSubject.h"
#include "session/EventBus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>

#include <iterator>
#include <mutex>
#include <type_traits>

namespace mivora {

// The records the socket thread sent, until the GUI thread takes them.
struct ChatBindings::Inbox
{
    std::mutex lock;
    std::deque<Record> records;
    // A delivery is posted to the GUI thread and has not taken the records yet.
    bool posted = false;
    bool open = true;
    // Read on the GUI thread only.
    QPointer<ChatBindings> owner;
};

ChatBindings::ChatBindings(QString route, QObject *parent)
    : QObject(parent)
    , m_route(std::move(route))
    , m_inbox(std::make_shared<Inbox>())
{
    m_inbox->owner = this;
    m_postbackTimer.setSingleShot(true);
    m_postbackTimer.setInterval(postbackQuiet);
    connect(&m_postbackTimer, &QTimer::timeout, this, [this] {
        if (const std::shared_ptr<Postback> postback = std::exchange(m_pendingPostback, nullptr))
            Q_EMIT postbackSettled(postback);
    });
}

ChatBindings::~ChatBindings()
{
    std::lock_guard guard(m_inbox->lock);
    m_inbox->open = false;
    m_inbox->records.clear();
}

void ChatBindings::subscribe()
{
    if (std::exchange(m_subscribed, true))
        return;
    EventBus &bus = EventBus::shared();
    // The bus's records are taken on the thread that sends them: the functors hold
    // what they need, as the object may be going away on the GUI thread meanwhile.
    const auto taker = [this, inbox = m_inbox, ours = m_route](const QString &route, const auto &record) {
        if (route != ours)
            return;
        // On the GUI thread `this` is still there; elsewhere only the inbox is used.
        if (onGuiThread())
            deliver(Record(record));
        else
            post(inbox, Record(record));
    };
    connect(
        &bus, &EventBus::setupMessageSubject, this,
        [taker](const QString &route, const SetupMessage &message) { taker(route, message); },
        Qt::DirectConnection);
    connect(
        &bus, &EventBus::infoMessageSubject, this,
        [taker](const QString &route, const InfoMessage &message) { taker(route, message); },
        Qt::DirectConnection);
    connect(&bus, &EventBus::typingActionSubject, this, &ChatBindings::typingReceived);
    connect(&actionDataSubject(), &ActionDataSubject::sent, this, &ChatBindings::sortAction);
    connect(
        &bus, &EventBus::eventDataSubject, this,
        [taker](const QString &route, const EventData &event) { taker(route, event); }, Qt::DirectConnection);
    connect(
        &bus, &EventBus::chatMessageSubject, this,
        [taker](const QString &route, const std::shared_ptr<ChatMessage> &message) { taker(route, message); },
        Qt::DirectConnection);
}

void ChatBindings::unsubscribe()
{
    m_subscribed = true; // a later subscribe() makes none
    QObject::disconnect(&EventBus::shared(), nullptr, this, nullptr);
    QObject::disconnect(&actionDataSubject(), nullptr, this, nullptr);
    {
        std::lock_guard guard(m_inbox->lock);
        m_inbox->open = false;
        m_inbox->records.clear();
    }
    m_waiting.clear();
    m_postbackTimer.stop();
    m_pendingPostback = nullptr;
}

bool ChatBindings::onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void ChatBindings::post(const std::shared_ptr<Inbox> &inbox, Record record)
{
    {
        std::lock_guard guard(inbox->lock);
        if (!inbox->open)
            return;
        inbox->records.push_back(std::move(record));
        if (std::exchange(inbox->posted, true))
            return;
    }
    runOnMain([inbox] {
        if (ChatBindings *owner = inbox->owner)
            owner->deliverWaiting();
    });
}

void ChatBindings::deliver(const Record &record)
{
    std::visit(
        [this](const auto &value) {
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, SetupMessage>)
                Q_EMIT setupReceived(value);
            else if constexpr (std::is_same_v<Value, InfoMessage>)
                Q_EMIT infoReceived(value);
            else if constexpr (std::is_same_v<Value, EventData>)
                Q_EMIT eventReceived(value);
            else
                Q_EMIT messageReceived(value);
        },
        record);
}

void ChatBindings::deliverWaiting()
{
    {
        std::lock_guard guard(m_inbox->lock);
        if (!m_inbox->open)
            return;
        std::move(m_inbox->records.begin(), m_inbox->records.end(), std::back_inserter(m_waiting));
        m_inbox->records.clear();
        // The records sent from now on are taken by a later delivery, posted then.
        m_inbox->posted = false;
    }
    QElapsedTimer share;
    share.start();
    const QPointer<ChatBindings> self(this);
    while (!m_waiting.empty()) {
        if (share.nsecsElapsed() >= std::chrono::nanoseconds(deliveryShare).count()) {
            // The rest on a later turn, before what arrives meanwhile.
            {
                std::lock_guard guard(m_inbox->lock);
                if (std::exchange(m_inbox->posted, true))
                    return;
            }
            runOnMain([inbox = m_inbox] {
                if (ChatBindings *owner = inbox->owner)
                    owner->deliverWaiting();
            });
            return;
        }
        const Record record = std::move(m_waiting.front());
        m_waiting.pop_front();
        deliver(record);
        // A receiver may end the subscriptions, or the object.
        if (!self)
            return;
    }
}

void ChatBindings::sortAction(const ActionData &action)
{
    Q_EMIT actionReceived(action);
    switch (action.kind()) {
    case ActionData::Case::rate:
    case ActionData::Case::form:
        Q_EMIT actionToSend(action);
        break;
    case ActionData::Case::postback:
        m_pendingPostback = std::get<std::shared_ptr<Postback>>(action.action());
        m_postbackTimer.start();
        break;
    default:
        break;
    }
}

} // namespace mivora

#include "moc_ChatBindings.cpp"
