/*
 * Decides what an event row shows: the event's kind picks the row, and the row picks how name,
 * originator and title become status text. setMessage() passes the message's event to setEvent(),
 * which keeps the first one, so the getters read m_event and not the current message. Status text
 * is looked up anew at each read. The messenger link is shared by all rows through settings
 * guarded by one mutex.
 */
#include "view/chat/EventRowText.h"

#include "core/Bundle.h"

#include <QLocale>
#include <QStringList>

#include <mutex>

namespace mivora {

namespace {
std::mutex s_eventRowMutex;
EventRowSettings s_eventRowSettings;
} // namespace

EventRowSettings EventRowSettings::current()
{
    // The copy is made under the lock, so a later setCurrent() does not alter settings a caller
    // already holds.
    std::lock_guard lock(s_eventRowMutex);
    return s_eventRowSettings;
}

void EventRowSettings::setCurrent(EventRowSettings settings)
{
    std::lock_guard lock(s_eventRowMutex);
    s_eventRowSettings = std::move(settings);
}

EventRowText::EventRowText(QObject *parent)
    : QObject(parent)
{ }

void EventRowText::setMessage(const ChatMessageRef &message)
{
    if (message == m_message)
        return;
    m_message = message;
    // A message without an event leaves m_event alone, so row and text go on showing what an
    // earlier message gave.
    const std::shared_ptr<ChatMessage> &held = m_message.get();
    if (held && held->event)
        setEvent(held->event->event<SocketChatEvent>());
    Q_EMIT changed();
}

void EventRowText::setEvent(std::shared_ptr<SocketChatEvent> event)
{
    if (m_event || !event)
        return;
    m_event = std::move(event);
    Q_EMIT changed();
}

EventRowText::Row EventRowText::row(const SEvent &kind)
{
    switch (kind.kind()) {
    case SEvent::Case::agentConnected:
    case SEvent::Case::agentDisconnected:
        return Row::joined;
    case SEvent::Case::typing:
        return Row::none;
    case SEvent::Case::openLinker:
        return Row::openLinker;
    default:
        return Row::other;
    }
}

QString EventRowText::label(const SocketChatEvent &event, bool withTitle)
{
    QStringList parts;
    for (const std::optional<QString> *field : {&event.name, &event.originator, &event.title}) {
        // Compares addresses, not contents: a name that equals the title is still kept when the
        // title is left out.
        if (field == &event.title && !withTitle)
            continue;
        if (*field && !(*field)->isEmpty())
            parts.append(**field);
    }
    return parts.join(QLatin1Char(' '));
}

QString EventRowText::eventText(
    const SEvent &kind, const QString &label, const QString &fallbackValue, const StringsTable &table)
{
    const QString key = toString(kind.localeString());
    QString primary = table.text(key);
    // For example, "%@ joined" with the label "Anna" gives "Anna joined". An entry of just "%@"
    // with an empty label ends up empty and goes on to the second lookup.
    primary.replace(QLatin1String("%@"), label);
    if (!primary.isEmpty())
        return primary;
    return table.text(key, fallbackValue);
}

QString EventRowText::statusText(const SocketChatEvent &event)
{
    const Bundle bundle = Bundle::framework();
    return statusText(event, bundle.table(bundle.localization(QLocale().uiLanguages())));
}

QString EventRowText::statusText(const SocketChatEvent &event, const StringsTable &table)
{
    switch (row(event.type)) {
    case Row::joined: {
        const QString name = label(event, false);
        return eventText(event.type, name, QStringLiteral("**") + name + QStringLiteral("**"), table);
    }
    case Row::other: {
        const QString name = label(event, true);
        return eventText(event.type, name, name, table);
    }
    default:
        return QString();
    }
}

QString EventRowText::text() const
{
    return m_event ? statusText(*m_event) : QString();
}

QString EventRowText::buttonType() const
{
    return SEvent(SEvent::Case::openLinker).rawValue();
}

QString EventRowText::buttonValue() const
{
    return m_event ? m_event->agentId.value_or(QString()) : QString();
}

QString EventRowText::buttonCaption() const
{
    return QStringLiteral("Продолжить в мессенджере");
}

QVariant EventRowText::buttonTarget() const
{
    // Read afresh on each call; setCurrent() emits no signal, so a binding sees a new link only
    // when it is next evaluated.
    const std::optional<QString> link = EventRowSettings::current().messengerDeepLink;
    return link ? QVariant(*link) : QVariant();
}

} // namespace mivora

#include "moc_EventRowText.cpp"
