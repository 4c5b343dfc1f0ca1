/*
 * Carries one rating request from the tap on a star to the thanks. A tap sends an action on the
 * bus, and the answer comes back separately as a didPostRate notice matched by event id. keep()
 * mirrors rating and thanks into the state store, and restore() merges them back when the event id
 * or the store changes.
 */
#include "view/chat/bubble/RateEventController.h"

#include "core/Bundle.h"
#include "core/Dates.h"
#include "core/LocaleString.h"
#include "core/NotificationCenter.h"
#include "logging/SUILoggerService.h"
#include "media/HapticStyle.h"
#include "model/ActionDataSubject.h"
#include "view/chat/bubble/BubbleStateStore.h"

namespace mivora {

namespace {

// The recorder writes the thanks under the same key that restore() reads, so these texts must stay
// shared.
const QString ratingKey = QStringLiteral("rate.rating");
const QString thankedKey = QStringLiteral("rate.thanked");

std::optional<QString> rateFieldText(const QVariant &value)
{
    // Undefined and null become no text here, where toString() alone would give an empty one.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

QVariant rateFieldVariant(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant();
}

void playHaptic(const HapticStyle &style)
{
    detail::startFeedback(AnyFeedback(SystemHaptic(style)));
}

// Writes the thanks of every rating notice into the store under its event id, so a
// bubble that was scrolled away when its notice came finds them when it is built
// again. Once per store; it goes with the store.
void recordThanksInto(BubbleStateStore *store)
{
    const QString name = QStringLiteral("rateThanksRecorder");
    // The named child marks a store that has its recorder, so further controllers on the same
    // store add no second one.
    if (!store || store->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *recorder = new QObject(store);
    recorder->setObjectName(name);
    NotificationCenter::default_().addObserver(notifications::didPostRate(), recorder,
        [store](const QVariant &, const QVariantMap &userInfo) {
            const QString eventId = userInfo.value(QStringLiteral("eventId")).toString();
            if (!eventId.isEmpty())
                store->setValue(eventId, thankedKey, true);
        });
}

} // namespace

RateEventController::RateEventController(QObject *parent)
    : QObject(parent)
    , m_now([] { return QDateTime::currentDateTime(); })
{
    // Listening starts before any event id is set; until then thank() drops what arrives.
    NotificationCenter::default_().addObserver(notifications::didPostRate(), this,
        [this](const QVariant &, const QVariantMap &userInfo) { thank(userInfo); });
}

void RateEventController::setEvent(const RateEventData &event)
{
    // These fields are set before the id, because setEventId() may emit eventChanged and its
    // listeners should read the new event whole. It stays silent for an unchanged id, hence the
    // further signal below.
    m_agentId = event.agentId;
    m_dt = event.dt;
    m_originator = event.originator;
    setEventId(event.eventId);
    Q_EMIT eventChanged();
}

void RateEventController::setEventId(const QString &eventId)
{
    if (eventId == m_eventId)
        return;
    m_eventId = eventId;
    restore();
    Q_EMIT eventChanged();
}

QVariant RateEventController::agentId() const
{
    return rateFieldVariant(m_agentId);
}

void RateEventController::setAgentId(const QVariant &agentId)
{
    m_agentId = rateFieldText(agentId);
    Q_EMIT eventChanged();
}

QVariant RateEventController::dt() const
{
    return rateFieldVariant(m_dt);
}

void RateEventController::setDt(const QVariant &dt)
{
    m_dt = rateFieldText(dt);
    Q_EMIT eventChanged();
}

QVariant RateEventController::originator() const
{
    return rateFieldVariant(m_originator);
}

void RateEventController::setOriginator(const QVariant &originator)
{
    m_originator = rateFieldText(originator);
    Q_EMIT eventChanged();
}

void RateEventController::setStateStore(BubbleStateStore *store)
{
    if (store == m_store)
        return;
    m_store = store;
    // A null store gets no recorder, and restore() then only emits stateChanged, which is also the
    // notify signal of stateStore.
    recordThanksInto(store);
    restore();
}

void RateEventController::setIsSubitted(bool submitted)
{
    if (submitted == m_submitted)
        return;
    m_submitted = submitted;
    keep();
    Q_EMIT stateChanged();
}

// What the store kept for the request wins over this delegate's defaults.
void RateEventController::restore()
{
    if (m_store && !m_eventId.isEmpty()) {
        if (m_store->contains(m_eventId, ratingKey))
            m_rating = m_store->value(m_eventId, ratingKey).toInt();
        // Thanks can only be switched on here: with m_submitted true and a kept false, the result
        // stays true.
        if (m_store->contains(m_eventId, thankedKey))
            m_submitted = m_submitted || m_store->value(m_eventId, thankedKey).toBool();
        // Writes the merged values back, so an isSubitted set before the store or the id was known
        // reaches the store now.
        keep();
    }
    Q_EMIT stateChanged();
}

void RateEventController::keep()
{
    // Without a store or an id the values live in this object alone until restore() finds both.
    if (!m_store || m_eventId.isEmpty())
        return;
    m_store->setValue(m_eventId, ratingKey, m_rating);
    m_store->setValue(m_eventId, thankedKey, m_submitted);
}

QString RateEventController::title(const std::optional<QString> &originator)
{
    // The match is on any part of the text, so "ChatBot" counts as a bot; an absent originator
    // gives the agent title.
    const bool bot = originator && originator->contains(QLatin1String("bot"), Qt::CaseInsensitive);
    return localized(bot ? LocaleString::rateBot : LocaleString::rateAgent);
}

QString RateEventController::thanksText()
{
    return Bundle::framework().localizedString(QStringLiteral("Спасибо за вашу оценку! "));
}

RateAction RateEventController::action(int star) const
{
    return RateAction {
        .eventId = m_eventId,
        .score = star,
        .originator = QStringLiteral("agent"),
        .agentId = m_agentId,
        .dt = m_dt ? *m_dt : dates::string(m_now()),
    };
}

void RateEventController::tap(int star)
{
    // A choice may change until the thanks: with 3 chosen, another tap on 3 does nothing, while a
    // tap on 4 replaces it and sends a second action.
    if (star < 1 || star > 5 || star == m_rating || m_submitted)
        return;
    // The rating is set, kept and signalled before the action goes out, so whatever reacts during
    // send() meets the new state.
    m_rating = star;
    keep();
    Q_EMIT stateChanged();
    playHaptic(HapticStyle::selection());
    actionDataSubject().send(ActionData(action(star)));
}

void RateEventController::thank(const QVariantMap &userInfo)
{
    // Each controller hears the notices of other requests too. The test for an empty id is needed
    // because a notice without an event id also reads as empty text and would otherwise match.
    if (m_eventId.isEmpty() || userInfo.value(QStringLiteral("eventId")).toString() != m_eventId)
        return;
    sharedLoggerService().global->info(QStringLiteral("RateEvent did posted"));
    // A repeated notice is logged but gives no second signal or haptic.
    if (m_submitted)
        return;
    m_submitted = true;
    keep();
    Q_EMIT stateChanged();
    playHaptic(HapticStyle::notification(NotificationStyle::success));
}

} // namespace mivora

#include "moc_RateEventController.cpp"
