#pragma once

#include "core/Export.h"
#include "model/Msg.h"
#include "model/MsgBound.h"
#include "model/Originator.h"
#include "json/JSON.h"
#include "json/LenientCoding.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <boost/json/value.hpp>

#include <optional>

namespace mivora {

// The envelope in which the server delivers one chat message (the "message" event's item,
// the "message" of a REST session record): the body with the server's identifier, the
// sender, the direction, the time and a few server fields. A value.
struct MIVORA_EXPORT MessageData
{
    struct Parameters
    {
        std::optional<QString> id;
        std::optional<Originator> originator;
        Msg msg;
        MsgBound type = MsgBound::general;
        std::optional<QString> status;
        std::optional<QString> userHash;
        std::optional<QString> ownerId;
        std::optional<QString> sessionId;
        std::optional<QString> messengerId;
        // ISO 8601 text; absent or unreadable is now (see timeFromText).
        std::optional<QString> time;
        std::optional<QList<QString>> history;
        std::optional<QString> changedStatusAt;
        std::optional<QMap<QString, JSON>> system;
    };

    // The default body, a fresh mid, direction general, the current time.
    MessageData();
    explicit MessageData(const Parameters &parameters);

    // The server's identifier (read from "_id", else "uid").
    std::optional<QString> _id;
    std::optional<Originator> originator;
    Msg msg;
    MsgBound type = MsgBound::general;
    // The delivery status as the server writes it.
    std::optional<QString> status;
    std::optional<QString> userHash;
    std::optional<QString> ownerId;
    std::optional<QString> sessionId;
    std::optional<QString> messengerId;
    // When the message was sent.
    QDateTime time;
    std::optional<QList<QString>> history;
    std::optional<QString> changedStatusAt;
    // Any object sent under "system"; never written back.
    std::optional<QMap<QString, JSON>> system;

    // The body the envelope has when "msg" is missing: Msg(Parameters) with the direction
    // general (a fresh mid, status sent, the user as originator).
    static Msg defaultBody();
    // The time of an initialiser's text: ISO 8601 with 0 to 9 fraction digits, else the
    // "yyyy-MM-ddTHH:mm:ss.000Z" pattern (dates::fromString), else now.
    static QDateTime timeFromText(const std::optional<QString> &text);

    // `_id`, else the body's mid, else the current seconds since 1970 as text
    // (secondsSince1970Text; a new text on every call).
    QString id() const;

    // The direction by scores: the originator (none: inbound +1; user: inbound, stop;
    // another service: outbound +2; no service or not user and isBot: outbound, stop), the
    // receiver equal to the stored user hash (inbound +1, owner skipped), the owner (equal
    // to the stored hash: inbound +1, else outbound +1), the body's type (+3 to its side),
    // buttons (outbound, stop); both 0 is general, else the larger side, a tie outbound.
    // Logs the scores (debug) and prints its steps; reads the keychain at every call.
    MsgBound bound() const;

    // The JSON-form dictionary (jsonFormPayload).
    boost::json::value socketPayload() const;

    // Reading (one object, no key required): "originator" (unreadable is absent), "_id"
    // else "uid" as text (unreadable is absent), "time" (missing or null is now; else ISO
    // 8601 text with 0 to 9 fraction digits, or dataCorrupted "Date string does not match
    // format expected by formatter."), "msg" (missing or null is the default body), then
    // the body takes the envelope's originator when it has one, the identifier falls back
    // to the body's mid, "type" (absent: the body's type, else general), the texts and
    // "history" (a value of another kind fails), "system" (anything but an object is
    // absent). Writing: "_id", "status", "userHash", "ownerId", "sessionId", "messengerId",
    // "history", "changedStatusAt" when present, "msg", "originator" when present; never
    // "type", "time" or "system".
    static MessageData decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;
};

// Equal originators, bodies, directions and changedStatusAt texts.
MIVORA_EXPORT bool operator==(const MessageData &a, const MessageData &b);
// What equality compares.
MIVORA_EXPORT size_t qHash(const MessageData &message, size_t seed = 0);

} // namespace mivora
