/*
 * Works out what a message bubble and its caption show, from the message currently set.
 * ChatBubbleModel holds the message, its two neighbours and the action button flag, and puts its
 * questions to a ChatBubble built for each call. Setters that change something emit the single
 * changed() signal, after which readers ask again. A button caption may arrive later: textPart()
 * starts the load, and the handler in the constructor announces the result. CaptionModel does the
 * same kind of work for the originator label, bullet and status, while BubbleText converts text,
 * finds images and logs status errors.
 */
#include "view/chat/bubble/BubbleModels.h"

#include "core/InlineMarkdown.h"
#include "logging/SUILoggerService.h"
#include "theme/ImageResource.h"
#include "ui/StandardButtonType.h"
#include "view/chat/bubble/ButtonCaptions.h"

namespace mivora {

ChatBubbleModel::ChatBubbleModel(QObject *parent)
    : QObject(parent)
{
    // Other values may be loaded through the shared object too, so only the one this bubble looks
    // up triggers a signal. Passing this as context ends the connection with the model, so the
    // handler cannot run on a destroyed one.
    connect(&ButtonCaptions::shared(), &ButtonCaptions::loaded, this, [this](const QString &value) {
        if (m_message.get() && bubble().captionLookupValue() == value)
            Q_EMIT changed();
    });
}

namespace {
const QString showActionButtonsKey = QStringLiteral("showActionButtons");
}

void ChatBubbleModel::setMessage(const ChatMessageRef &message)
{
    if (message == m_message)
        return;
    m_message = message;
    // The first message that is not null settles the side. Later ones leave it alone, even if
    // their type differs or the message was cleared in between.
    if (!m_directionFixed && m_message.get()) {
        m_direction = ChatBubbleShape::fromBound(m_message.get()->type);
        m_directionFixed = true;
    }
    // Runs before changed(), so whoever reads the flag in response already finds the stored entry.
    keepState();
    Q_EMIT changed();
}

void ChatBubbleModel::setStateStore(BubbleStateStore *store)
{
    if (store == m_store)
        return;
    m_store = store;
    keepState();
    Q_EMIT changed();
}

// Seeds the store only when the mid has no entry yet, and waits until both store and message are
// present, in whichever order they come. If one model stored true, a later model for the same mid
// that starts with false still reads true.
void ChatBubbleModel::keepState()
{
    if (m_store && m_message.get() && !m_store->contains(m_message.mid(), showActionButtonsKey))
        m_store->setValue(m_message.mid(), showActionButtonsKey, m_showActionButtons);
}

bool ChatBubbleModel::showActionButtons() const
{
    // A stored entry wins over this model's own flag, which counts only without a store, a message
    // or an entry.
    if (m_store && m_message.get() && m_store->contains(m_message.mid(), showActionButtonsKey))
        return m_store->value(m_message.mid(), showActionButtonsKey).toBool();
    return m_showActionButtons;
}

void ChatBubbleModel::setPre(const ChatMessageRef &message)
{
    if (message == m_pre)
        return;
    m_pre = message;
    Q_EMIT changed();
}

void ChatBubbleModel::setNext(const ChatMessageRef &message)
{
    if (message == m_next)
        return;
    m_next = message;
    Q_EMIT changed();
}

void ChatBubbleModel::setShowActionButtons(bool show)
{
    if (show == m_showActionButtons)
        return;
    m_showActionButtons = show;
    Q_EMIT changed();
}

ChatBubble ChatBubbleModel::bubble() const
{
    if (!m_message.get())
        return ChatBubble::placeholder(QString(), QString(), MsgBound::inbound);
    // Built anew on each call, so it starts from the message as it is now.
    return ChatBubble(m_message.get(), {m_pre.get(), m_next.get()}, showActionButtons());
}

std::optional<QString> ChatBubbleModel::textPart() const
{
    if (!m_message.get())
        return std::nullopt;
    return bubble().textPart([](const QString &value) -> std::optional<QString> {
        ButtonCaptions &captions = ButtonCaptions::shared();
        if (const auto known = captions.cached(value))
            return *known;
        // Reading the text can therefore start a load. The caption counts as unresolved until
        // ButtonCaptions emits loaded() and changed() makes readers ask again.
        captions.load(value);
        return std::nullopt;
    });
}

bool ChatBubbleModel::hasText() const
{
    return textPart().has_value();
}

QString ChatBubbleModel::text() const
{
    return textPart().value_or(QString());
}

bool ChatBubbleModel::textPre() const
{
    return m_message.get() && bubble().textPre();
}

bool ChatBubbleModel::textNext() const
{
    return m_message.get() && bubble().textNext();
}

int ChatBubbleModel::captionKind() const
{
    return m_message.get() ? int(bubble().caption()) : int(ChatBubble::CaptionKind::none);
}

QString ChatBubbleModel::time() const
{
    // The message can be dereferenced here because captionKind() gives none when there is no
    // message.
    return captionKind() == int(ChatBubble::CaptionKind::full) ? m_message.get()->time() : QString();
}

void ChatBubbleModel::refresh()
{
    // For a message altered in place: values are computed on reading, so the signal alone is
    // enough.
    Q_EMIT changed();
}

CaptionModel::CaptionModel(QObject *parent)
    : QObject(parent)
{ }

void CaptionModel::setMessage(const ChatMessageRef &message)
{
    if (message == m_message)
        return;
    m_message = message;
    Q_EMIT changed();
}

void CaptionModel::setTime(const QString &time)
{
    if (time == m_time)
        return;
    m_time = time;
    Q_EMIT changed();
}

bool CaptionModel::isOutbound() const
{
    return m_message.get() && m_message.get()->type == MsgBound::outbound;
}

bool CaptionModel::alignTrailing() const
{
    // Not simply the opposite of isOutbound(): both are false without a message, and a general
    // message is trailing.
    return m_message.get() && m_message.get()->type != MsgBound::outbound;
}

bool CaptionModel::hasLabel() const
{
    if (!isOutbound())
        return false;
    const std::optional<Originator> &originator = m_message.get()->originator;
    return originator && (originator->name || originator->service);
}

QString CaptionModel::label() const
{
    if (!hasLabel())
        return QString();
    const Originator &originator = *m_message.get()->originator;
    // The name wins over the service. hasLabel() has made sure that at least one is set, so the
    // second dereference is valid when the name is absent.
    return originator.name ? *originator.name : toString(*originator.service);
}

bool CaptionModel::showBullet() const
{
    return hasLabel() && !m_time.isEmpty();
}

QString CaptionModel::bullet() const
{
    return standardButton::localizedTitle(QStringLiteral("\u25E6"));
}

QString CaptionModel::flagStatus() const
{
    // Only inbound messages report a status here; the others give an empty string even when they
    // have one.
    if (!m_message.get() || m_message.get()->type != MsgBound::inbound || !m_message.get()->status)
        return QString();
    return m_message.get()->status->rawValue();
}

QString BubbleText::html(const QString &text) const
{
    return InlineMarkdown::html(text);
}

QString BubbleText::plainText(const QString &text) const
{
    return InlineMarkdown::plainText(text);
}

QUrl BubbleText::imageUrl(const QString &name) const
{
    return ImageResource(name, Bundle::framework()).url();
}

void BubbleText::logStatusError(const ChatMessageRef &message) const
{
    if (!message.get() || !message.get()->status)
        return;
    // A status without an error event is normal and logs nothing.
    const std::optional<LogEvent> &event = message.get()->status->errorEvent();
    if (!event)
        return;
    sharedLoggerService().ui->error(event->message(), event->error());
}

} // namespace mivora

#include "moc_BubbleModels.cpp"
