/*
 * Makes deep copies of chat messages by copying the record first and then replacing the shared
 * objects it points to: postback, event payload and attachments. The list form works message by
 * message, keeps the order and needs non-null entries.
 */
#include "session/MessageSnapshot.h"

#include <type_traits>
#include <variant>

namespace mivora {

namespace {

template<class T> struct IsSharedPointer : std::false_type
{
};
template<class T> struct IsSharedPointer<std::shared_ptr<T>> : std::true_type
{
};

// The event with copies of its event objects (none of them has a subclass).
EventData valueCopy(const EventData &event)
{
    EventData::Payload payload = std::visit(
        [](const auto &held) -> EventData::Payload {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (IsSharedPointer<Held>::value) {
                // A null pointer has nothing to copy, so it falls through to the plain return
                // below, as do payloads held by value.
                if (held)
                    return std::make_shared<typename Held::element_type>(*held);
            }
            return held;
        },
        event.payload());
    return EventData::make(event.kind(), std::move(payload)).value_or(event);
}

} // namespace

std::shared_ptr<ChatMessage> valueCopy(const ChatMessage &message)
{
    auto copy = std::make_shared<ChatMessage>(message);
    // The copy constructor duplicated just the pointers; without these steps an in-place change to
    // the original's postback or attachments would show in the copy.
    if (message.postback)
        copy->postback = std::make_shared<Postback>(*message.postback);
    if (message.event)
        copy->event = valueCopy(*message.event);
    for (AttachData &attachment : copy->attachments) {
        attachment = std::visit(
            [](const auto &held) {
                return AttachData(
                    std::make_shared<typename std::decay_t<decltype(held)>::element_type>(*held));
            },
            attachment.value());
    }
    return copy;
}

QList<std::shared_ptr<ChatMessage>> valueCopies(const QList<std::shared_ptr<ChatMessage>> &messages)
{
    QList<std::shared_ptr<ChatMessage>> copies;
    copies.reserve(messages.size());
    for (const std::shared_ptr<ChatMessage> &message : messages)
        copies.append(valueCopy(*message));
    return copies;
}

} // namespace mivora
