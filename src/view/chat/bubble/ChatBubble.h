#pragma once

#include "core/Export.h"
#include "model/ChatMessage.h"
#include "view/chat/bubble/BubbleGeometry.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace mivora {

// The previous and the next message of a message's group, each absent when none.
struct BubbleNeighbours
{
    std::shared_ptr<ChatMessage> pre;
    std::shared_ptr<ChatMessage> next;
};

// What the bubble of one message draws: its side, the text of its text row, the
// neighbour flags of that row and its caption. The message is shared with the chat
// state and read at each call, so a status change shows on the next read; the side
// is fixed when the bubble is made. GUI thread (the message's thread).
class MIVORA_EXPORT ChatBubble
{
public:
    // The caption under the bubble: none, the time with its mark (full), or the mark
    // and sender without time (nameOnly).
    enum class CaptionKind { none, full, nameOnly };

    explicit ChatBubble(
        std::shared_ptr<ChatMessage> message, BubbleNeighbours neighbours = {}, bool showActionButtons = true);
    // A stand-alone bubble (the loading skeleton's): a message with mid "mock" + id,
    // the text and the direction, nothing else; no neighbours.
    static ChatBubble placeholder(const QString &id, const QString &text, MsgBound type);

    // The identity of the message object (not its mid).
    const ChatMessage *id() const { return m_message.get(); }
    const std::shared_ptr<ChatMessage> &message() const { return m_message; }
    const BubbleNeighbours &neighbours() const { return m_neighbours; }
    ChatBubbleShape::Direction direction() const { return m_direction; }
    bool showActionButtons() const { return m_showActionButtons; }

    // The text row's flags: pre with a previous neighbour; next with a next one or
    // when attachments follow the text.
    bool textPre() const;
    bool textNext() const;

    // The text row's text: the message's own when not empty; else, for a postback,
    // the caption `storedCaption` gives for its value when not empty; else none.
    using CaptionLookup = std::function<std::optional<QString>(const QString &postbackValue)>;
    std::optional<QString> textPart(const CaptionLookup &storedCaption) const;
    // The postback value whose stored caption textPart() would look up, if any.
    std::optional<QString> captionLookupValue() const;

    // General messages get none. An inbound message whose status is an error always
    // gets the full caption, so its error mark shows. With no next neighbour, or one in another minute
    // (hour and day included), a message with text or attachments gets the full
    // caption. In the same minute: inbound none; outbound the sender-only caption when
    // the next one's originator name differs.
    CaptionKind caption() const;

    // Equal messages by mid, equal texts, equal neighbours (by ChatMessage equality),
    // equal changedStatusAt and status.
    friend MIVORA_EXPORT bool operator==(const ChatBubble &a, const ChatBubble &b);

private:
    std::shared_ptr<ChatMessage> m_message;
    BubbleNeighbours m_neighbours;
    ChatBubbleShape::Direction m_direction;
    bool m_showActionButtons;
};

} // namespace mivora
