#pragma once

#include "core/Export.h"
#include "model/ChatEvent.h"

#include <boost/json/object.hpp>

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace mivora {

// Somebody is typing (kind typing): an operator's notice the server sends, or the user's
// own, sent as a client action. A shared object, like every event; equal and hashed as
// the base (identifier and kind).
class MIVORA_EXPORT TypingEvent : public ChatEvent
{
public:
    static constexpr double defaultTimeout = 60000;

    // The identifier is `id`, else the seconds text of `date` (secondsText).
    static TypingEvent withId(const std::optional<QString> &id, const QDateTime &date,
        double timeout = defaultTimeout, const std::optional<QString> &originator = std::nullopt);
    // The identifier is the UUID's upper-case text, else the seconds text of `date`.
    static TypingEvent withUuid(const std::optional<QUuid> &uuid, double timeout = defaultTimeout,
        const std::optional<QString> &originator = std::nullopt,
        const QDateTime &date = QDateTime::currentDateTimeUtc());

    // Whole seconds since 1970 of `date` in the C number form, whatever the locale
    // ("1714557600").
    static QString secondsText(const QDateTime &date);

    double timeout; // carried as it is
    QDateTime date;
    std::optional<QString> originator;

    // "timeout" required (a number); "date" in the decoder's date form, else now; "id"
    // text, else the seconds text of the date; "originator" text, else none. "type" is not
    // read: the kind is typing.
    static TypingEvent decode(const Decoder &decoder);
    // "timeout", "date" (the encoder's date form), "originator" (null when none), "id",
    // "type".
    void encode(Encoder &encoder) const override;

    // Its JSON form with the default settings as an object (the date as seconds since 2001).
    boost::json::object socketPayload() const;

    BOOST_DESCRIBE_CLASS(TypingEvent, (ChatEvent), (timeout, date, originator), (), ())

private:
    TypingEvent(QString id, double timeout, std::optional<QString> originator, QDateTime date);
};

// The composer's text so far, with the identifier the message being written will carry.
// A plain value; any thread.
struct MIVORA_EXPORT TypedContent
{
    SEvent type = SEvent::Case::typedContent;
    QString alreadyTypedText {};
    QString mid {};

    // The kind's raw value followed by the current time in milliseconds since 1970; a new
    // value at every call.
    QString id() const;

    // "type" (a kind), "alreadyTypedText", "mid": all three required, written in that order.
    static TypedContent decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;

    // Its JSON form as an object.
    boost::json::object socketPayload() const;

    BOOST_DESCRIBE_CLASS(TypedContent, (), (type, alreadyTypedText, mid), (), ())
};

// Equal when the texts and the message identifiers are; the kind takes no part.
MIVORA_EXPORT bool operator==(const TypedContent &a, const TypedContent &b);
MIVORA_EXPORT size_t qHash(const TypedContent &content, size_t seed = 0);

} // namespace mivora
