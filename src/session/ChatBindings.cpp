#include "session/ChatBindings.h"

#include "model/ActionDataSubject.h"
#include "session/EventBus.h"

namespace mivora {

ChatBindings::ChatBindings(QString route, QObject *parent)
    : QObject(parent)
    , m_route(std::move(route))
{
    m_postbackTimer.setSingleShot(true);
    m_postbackTimer.setInterval(postbackQuiet);
    connect(&m_postbackTimer, &QTimer::timeout, this, [this] {
        if (const std::shared_ptr<Postback> postback = std::exchange(m_pendingPostback, nullptr))
            Q_EMIT postbackSettled(postback);
    });
}

void ChatBindings::subscribe()
{
    if (std::exchange(m_subscribed, true))
        return;
    EventBus &bus = EventBus::shared();
    const auto ours = [this](const QString &route) { return route == m_route; };
    connect(&bus, &EventBus::setupMessageSubject, this,
        [this, ours](const QString &route, const SetupMessage &message) {
            if (ours(route))
                Q_EMIT setupReceived(message);
        });
    connect(&bus, &EventBus::infoMessageSubject, this,
        [this, ours](const QString &route, const InfoMessage &message) {
            if (ours(route))
                Q_EMIT infoReceived(message);
        });
    connect(&bus, &EventBus::typingActionSubject, this, &ChatBindings::typingReceived);
    connect(&actionDataSubject(), &ActionDataSubject::sent, this, &ChatBindings::sortAction);
    connect(&bus, &EventBus::eventDataSubject, this,
        [this, ours](const QString &route, const EventData &event) {
            if (ours(route))
                Q_EMIT eventReceived(event);
        });
    connect(&bus, &EventBus::chatMessageSubject, this,
        [this, ours](const QString &route, const std::shared_ptr<ChatMessage> &message) {
            if (ours(route))
                Q_EMIT messageReceived(message);
        });
}

void ChatBindings::unsubscribe()
{
    m_subscribed = true; // a later subscribe() makes none
    QObject::disconnect(&EventBus::shared(), nullptr, this, nullptr);
    QObject::disconnect(&actionDataSubject(), nullptr, this, nullptr);
    m_postbackTimer.stop();
    m_pendingPostback = nullptr;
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
