#pragma once

#include "core/Export.h"
#include "model/ChatEvent.h"

#include <QString>

#include <optional>

namespace mivora {

// The server's acknowledgement that a message was accepted ("message-accepted"); the chat
// state marks the message with `mid` sent. The identifier is always `mid`. A shared object.
class MIVORA_EXPORT MessageAccepted : public ChatEvent
{
public:
    // Kind message-accepted whatever `type` says (it is not used); the time defaults to
    // now as ISO 8601 text (dates::string).
    explicit MessageAccepted(QString mid = QString());
    MessageAccepted(
        QString mid, std::optional<QString> time, const SEvent &type = SEvent::Case::messageAccepted);

    const QString mid;
    // The acceptance time as sent.
    const std::optional<QString> time;

    // "type" required (missing or not text: the error line "not message-accepted type" and
    // valueNotFound at "type"); any text gives its kind. "mid" required text; "time" text
    // if present (another kind is absent). Written as the base: "type" and "id" only.
    static MessageAccepted decode(const Decoder &decoder);
    void encode(Encoder &encoder) const override;

    BOOST_DESCRIBE_CLASS(MessageAccepted, (ChatEvent), (mid, time), (), ())

private:
    MessageAccepted(SEvent type, QString mid, std::optional<QString> time);
};

} // namespace mivora
