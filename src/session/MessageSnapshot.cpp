#include "session/MessageSnapshot.h"

#include <variant>

namespace mivora {

std::shared_ptr<ChatMessage> valueCopy(const ChatMessage &message)
{
    auto copy = std::make_shared<ChatMessage>(message);
    if (message.postback)
        copy->postback = std::make_shared<Postback>(*message.postback);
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
