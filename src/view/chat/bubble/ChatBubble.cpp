/*
 * Derives what a bubble shows from its message and the two neighbours, computed at each call. Text
 * falls back from the message to the stored caption of its postback, which the caller supplies as
 * a lookup. The caption kind follows from the direction, the status, the minute of the next
 * message and its originator.
 */
#include "view/chat/bubble/ChatBubble.h"

#include "core/Dates.h"

namespace mivora {

// The message must not be null: its type is read here and later calls dereference it unchecked.
// m_message has to stay declared before m_direction, since members are initialised in declaration
// order and the side is read from it.
ChatBubble::ChatBubble(std::shared_ptr<ChatMessage> message, BubbleNeighbours neighbours, bool showActionButtons)
    : m_message(std::move(message))
    , m_neighbours(std::move(neighbours))
    , m_direction(ChatBubbleShape::fromBound(m_message->type))
    , m_showActionButtons(showActionButtons)
{ }

ChatBubble ChatBubble::placeholder(const QString &id, const QString &text, MsgBound type)
{
    auto message = std::make_shared<ChatMessage>(ChatMessage::Parameters {
        .mid = QStringLiteral("mock") + id,
        .text = text,
        .type = type,
    });
    return ChatBubble(std::move(message));
}

bool ChatBubble::textPre() const
{
    return m_neighbours.pre != nullptr;
}

bool ChatBubble::textNext() const
{
    return m_neighbours.next != nullptr || !m_message->attachments.isEmpty();
}

std::optional<QString> ChatBubble::captionLookupValue() const
{
    if (m_message->text && !m_message->text->isEmpty())
        return std::nullopt;
    if (!m_message->postback)
        return std::nullopt;
    return m_message->postback->value;
}

std::optional<QString> ChatBubble::textPart(const CaptionLookup &storedCaption) const
{
    if (m_message->text && !m_message->text->isEmpty())
        return m_message->text;
    if (const std::optional<QString> value = captionLookupValue()) {
        const std::optional<QString> stored = storedCaption(*value);
        if (stored && !stored->isEmpty())
            return stored;
    }
    return std::nullopt;
}

ChatBubble::CaptionKind ChatBubble::caption() const
{
    const ChatMessage &message = *m_message;
    if (message.type == MsgBound::general)
        return CaptionKind::none;
    // A failed message of the user's keeps its mark (and time) wherever it stands.
    if (message.type == MsgBound::inbound && message.status && message.status->isError())
        return CaptionKind::full;
    const std::shared_ptr<ChatMessage> &next = m_neighbours.next;
    // Calendar minutes count, not the seconds between: 10:05:58 followed by 10:06:01 ends the run
    // and can get a full caption, while 10:05:01 followed by 10:05:58 goes on to the tests below.
    if (!next || !dates::isInSame(next->date, message.date, CalendarComponent::minute)) {
        const bool hasText = message.text && !message.text->isEmpty();
        return hasText || !message.attachments.isEmpty() ? CaptionKind::full : CaptionKind::none;
    }
    if (message.type == MsgBound::inbound)
        return CaptionKind::none;
    const auto nameOf = [](const ChatMessage &m) {
        return m.originator ? m.originator->name : std::optional<QString>();
    };
    // Two absent names match; an absent one differs from any present name, even an empty one.
    return nameOf(*next) != nameOf(message) ? CaptionKind::nameOnly : CaptionKind::none;
}

namespace {

bool sameNeighbour(const std::shared_ptr<ChatMessage> &a, const std::shared_ptr<ChatMessage> &b)
{
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

} // namespace

// The side and showActionButtons are not compared. Messages are read at the time of the call, so
// two bubbles sharing one message object find its fields equal even after it changed in place.
bool operator==(const ChatBubble &a, const ChatBubble &b)
{
    const ChatMessage &x = *a.m_message;
    const ChatMessage &y = *b.m_message;
    return x.mid == y.mid && x.text == y.text && sameNeighbour(a.m_neighbours.pre, b.m_neighbours.pre)
        && sameNeighbour(a.m_neighbours.next, b.m_neighbours.next) && x.changedStatusAt == y.changedStatusAt
        && x.status == y.status;
}

} // namespace mivora
