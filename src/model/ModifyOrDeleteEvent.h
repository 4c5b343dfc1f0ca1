#pragma once

#include "core/Export.h"
#include "model/ChatEvent.h"
#include "model/Msg.h"

#include <QString>

#include <optional>

namespace mivora {

// The server's edit or deletion of a message the chat holds: without `toUpdate` the
// message with mid `mId` is removed, with it that message takes the new body. Its kind is
// always modifyOrDelete and its identifier `mId`. A shared object.
class MIVORA_EXPORT ModifyOrDeleteEvent : public ChatEvent
{
public:
    struct Parameters
    {
        QString mId;
        std::optional<bool> bDelete = std::nullopt;
        std::optional<QString> ownerId = std::nullopt;
        std::optional<Msg> toUpdate = std::nullopt;
        std::optional<QString> uid = std::nullopt;
        std::optional<QString> userHash = std::nullopt;
    };
    // `type` is not used: the kind is modifyOrDelete.
    explicit ModifyOrDeleteEvent(
        const Parameters &parameters, const SEvent &type = SEvent::Case::modifyOrDelete);

    // The identifier of the message to change (the key is "mId").
    QString mId;
    std::optional<bool> bDelete;
    std::optional<QString> ownerId;
    // The new body.
    std::optional<Msg> toUpdate;
    std::optional<QString> uid;
    std::optional<QString> userHash;

    // "mId" required text; "bDelete" a Boolean, "ownerId", "toUpdate" (a body), "uid",
    // "userHash" if present, each absent when unreadable. "type" and "id" are not read.
    // Written as the base: "type" and "id" only.
    static ModifyOrDeleteEvent decode(const Decoder &decoder);
    void encode(Encoder &encoder) const override;

    BOOST_DESCRIBE_CLASS(
        ModifyOrDeleteEvent, (ChatEvent), (mId, bDelete, ownerId, toUpdate, uid, userHash), (), ())
};

} // namespace mivora
