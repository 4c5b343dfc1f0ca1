#include "session/ChatBindings.h"

#include "core/MainThread.h"
#include "model/ActionDataSubject.h"
#include "session/EventBus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>

#include <atomic>
#include <type_traits>

namespace mivora {

// The records other threads sent, until the GUI thread takes them: a stack that
// senders push onto without a lock, taken whole (and turned around) by the GUI
// thread.
struct ChatBindings::Inbox
{
    struct Node
    {
        Record record;
        Node *next = nullptr;
    };

    ~Inbox() { release(head.exchange(nullptr)); }

    void push(Record record)
    {
        auto *node = new Node {std::move(record), head.load()};
        while (!head.compare_exchange_weak(node->next, node)) { }
    }
    // Everything pushed so far, oldest first, appended to `to`. The nodes are
    // turned around by their links first, so each record moves once.
    void takeInto(std::deque<Record> &to)
    {
        Node *oldest = nullptr;
        for (Node *node = head.exchange(nullptr); node;)
            oldest = std::exchange(node, std::exchange(node->next, oldest));
        while (oldest) {
            to.push_back(std::move(oldest->record));
            delete std::exchange(oldest, oldest->next);
        }
    }
    static void release(Node *node)
    {
        while (node) {
            Node *next = node->next;
            delete node;
            node = next;
        }
    }

    std::atomic<Node *> head {nullptr};
    // A delivery is posted to the GUI thread and has not taken the records yet.
    std::atomic<bool> posted {false};
    std::atomic<bool> open {true};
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
    m_inbox->open = false;
    Inbox::release(m_inbox->head.exchange(nullptr));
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
            receive(Record(record));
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
    m_inbox->open = false;
    Inbox::release(m_inbox->head.exchange(nullptr));
    m_waiting.clear();
    m_postbackTimer.stop();
    m_pendingPostback = nullptr;
}

void ChatBindings::drain()
{
    if (m_draining)
        return;
    if (m_inbox->open)
        takeInbox();
    std::deque<Record> kept = std::move(m_waiting);
    unsubscribe();
    m_waiting = std::move(kept);
    m_draining = true;
    QMetaObject::invokeMethod(this, &ChatBindings::deliverDraining, Qt::QueuedConnection);
}

void ChatBindings::finish()
{
    if (m_inbox->open)
        takeInbox();
    else if (!m_draining)
        return;
    const QPointer<ChatBindings> self(this);
    while (!m_waiting.empty()) {
        const Record record = std::move(m_waiting.front());
        m_waiting.pop_front();
        try {
            deliver(record);
        } catch (...) {
            reportEscapedError(
                QStringLiteral("Error escaped a chat record's receiver"), std::current_exception());
        }
        if (!self)
            return;
    }
    unsubscribe();
    if (std::exchange(m_draining, false))
        Q_EMIT drained();
}

void ChatBindings::deliverDraining()
{
    if (!m_draining)
        return;
    if (!m_waiting.empty()) {
        const QPointer<ChatBindings> self(this);
        bool gone = false;
        try {
            gone = deliverShare();
        } catch (...) {
            reportEscapedError(
                QStringLiteral("Error escaped a chat record's receiver"), std::current_exception());
        }
        if (gone || !self)
            return;
    }
    if (!m_waiting.empty()) {
        QMetaObject::invokeMethod(this, &ChatBindings::deliverDraining, Qt::QueuedConnection);
        return;
    }
    m_draining = false;
    Q_EMIT drained();
}

bool ChatBindings::onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void ChatBindings::post(const std::shared_ptr<Inbox> &inbox, Record record)
{
    if (!inbox->open)
        return;
    inbox->push(std::move(record));
    schedule(inbox);
}

void ChatBindings::schedule(const std::shared_ptr<Inbox> &inbox)
{
    if (inbox->posted.exchange(true))
        return;
    runOnMain([inbox] {
        if (ChatBindings *owner = inbox->owner)
            owner->deliverWaiting();
    });
}

void ChatBindings::receive(Record record)
{
    // Behind those other threads sent before it: a delivery is posted for them.
    takeInbox();
    if (m_waiting.empty())
        deliver(record);
    else
        m_waiting.push_back(std::move(record));
}

void ChatBindings::takeInbox()
{
    if (m_inbox->open)
        m_inbox->takeInto(m_waiting);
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
    if (!m_inbox->open)
        return;
    // The records pushed from now on are taken by a later delivery, posted then.
    m_inbox->posted = false;
    takeInbox();
    const QPointer<ChatBindings> self(this);
    // After a full share, or a receiver that threw, the rest go on a later turn.
    const auto rest = qScopeGuard([self, inbox = m_inbox] {
        if (self && !self->m_waiting.empty() && inbox->open)
            schedule(inbox);
    });
    deliverShare();
}

bool ChatBindings::deliverShare()
{
    const QPointer<ChatBindings> self(this);
    QElapsedTimer share;
    share.start();
    do {
        if (m_waiting.empty())
            return false;
        const Record record = std::move(m_waiting.front());
        m_waiting.pop_front();
        deliver(record);
        // A receiver may end the subscriptions, or the object.
        if (!self)
            return true;
    } while (share.nsecsElapsed() < m_share.count());
    return false;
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
