#pragma once

#include "core/Export.h"
#include "model/ChatEvent.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace mivora {

// A system event of the server (an operator joined or left, a conversation started, is
// proceeding or ended, an analytics or open-linker event, a read notice, a blocked user).
// The chat state turns it into a message that carries it. A shared object, like every
// event; equal and hashed as the base (identifier and kind).
class MIVORA_EXPORT SocketChatEvent : public ChatEvent
{
public:
    struct Parameters
    {
        std::optional<QString> mid = std::nullopt;
        std::optional<QDateTime> time = std::nullopt;
        std::optional<QString> avatarUrl = std::nullopt;
        std::optional<QString> name = std::nullopt;
        std::optional<QString> title = std::nullopt;
        std::optional<double> timeout = std::nullopt;
        std::optional<QString> agentId = std::nullopt;
        std::optional<QString> originator = std::nullopt;
        std::optional<QString> threadId = std::nullopt;
        std::optional<QString> stage = std::nullopt;
        std::optional<QString> eventId = std::nullopt;
    };

    // The kind named by `type` (SEvent::fromRawValue). The identifier is eventId, else
    // mid, else a new UUID text. Logs "SocketChatEvent: <case>: \n <JSON>" (info).
    SocketChatEvent(const QString &type, const Parameters &parameters);
    // The same with the kind given; logs "<glyph> Socket Event: <case>: \n <JSON>" (info).
    SocketChatEvent(const SEvent &type, const Parameters &parameters);

    std::optional<QString> eventId;
    std::optional<QString> mid;
    std::optional<QDateTime> time;
    std::optional<QString> avatarUrl;
    std::optional<QString> name;
    std::optional<QString> title;
    std::optional<double> timeout;
    std::optional<QString> agentId;
    std::optional<QString> originator;
    std::optional<QString> threadId;
    std::optional<QString> stage;

    // "type" required (a kind; absent or not text fails). Every other key is read when it
    // is text and dropped otherwise: "eventId", "mid", "time" (ISO 8601; when it is absent
    // or not text, "dt"), "avatarUrl", "name", "title", "agentId", "originator",
    // "threadId", "stage". "timeout" is not read. The identifier is eventId, else mid,
    // else a new UUID text. Logs nothing.
    static SocketChatEvent decode(const Decoder &decoder);
    // "type", then each present field ("time" in the encoder's date form); no "id".
    void encode(Encoder &encoder) const override;

    BOOST_DESCRIBE_CLASS(SocketChatEvent, (ChatEvent),
        (eventId, mid, time, avatarUrl, name, title, timeout, agentId, originator, threadId, stage), (), ())

private:
    SocketChatEvent(const SEvent &type, const Parameters &parameters, QString id);
};

} // namespace mivora
