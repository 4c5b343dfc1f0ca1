#pragma once

#include "core/Export.h"
#include "model/Form.h"
#include "model/LoadHistory.h"
#include "model/Postback.h"
#include "model/Rating.h"
#include "model/Typing.h"
#include "json/JSON.h"

#include <boost/json/value.hpp>

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <memory>
#include <variant>

namespace mivora {

// A read receipt: the messages were read at `date`. Its identifier and Socket.IO item are
// the date as ISO 8601 text. A plain value; any thread.
struct MIVORA_EXPORT ReadAction
{
    SEvent type = SEvent::Case::read;
    QDateTime date {};

    QString id() const;
    // The date as ISO 8601 text in the user's time zone, with milliseconds (dates::string).
    boost::json::value socketPayload() const;

    // "type" (a kind) and "date" (the coder's date form), both required.
    static ReadAction decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;

    BOOST_DESCRIBE_CLASS(ReadAction, (), (type, date), (), ())
};

// Equal when the kinds' raw values and the dates are.
MIVORA_EXPORT bool operator==(const ReadAction &a, const ReadAction &b);
MIVORA_EXPORT size_t qHash(const ReadAction &action, size_t seed = 0);

// One client action posted to the server: exactly one payload. The session emits
// socketPayload() under type().socketEventName(). A plain value (event payloads are shared
// objects); any thread.
class MIVORA_EXPORT ActionData
{
public:
    enum class Case { rate, form, postback, typing, typedContent, typingFinished, read, loadHistory, any };
    // In Case order.
    using Value = std::variant<RateAction, FormFilled, std::shared_ptr<Postback>,
        std::shared_ptr<TypingEvent>, TypedContent, QString, ReadAction, LoadHistory, JSON>;

    static QString typingFinishedText() { return QStringLiteral("typing-finished"); }

    // The end of typing with its default text.
    ActionData();
    ActionData(RateAction rate);
    ActionData(FormFilled form);
    ActionData(std::shared_ptr<Postback> postback); // not null
    ActionData(std::shared_ptr<TypingEvent> typing); // not null
    ActionData(TypedContent typedContent);
    // typingFinished carrying the text, whatever it says.
    ActionData(QString text);
    ActionData(ReadAction read);
    ActionData(LoadHistory loadHistory);
    // any, carrying the value.
    ActionData(JSON value);

    Case kind() const { return Case(m_value.index()); }
    // The payload.
    const Value &action() const { return m_value; }
    // The kind of the case (a payload's own kind is not consulted); any gives the open
    // kind carrying "json".
    SEvent type() const;

    // The Socket.IO item: the rating's, typing notice's, typed text's and history
    // request's JSON form as an object; the filled form's payloadText and the ending text
    // as text; the postback's value text; the read date as ISO 8601 text; the JSON value's
    // members (an empty object for any other JSON value). Throws EncodingError when a
    // JSON form cannot be written.
    boost::json::value socketPayload() const;
    boost::json::value rawValue() const { return socketPayload(); }

    // The payload's own JSON form as the single value (the filled form's object, the
    // text as a JSON text, the JSON value as it is).
    void encode(Encoder &encoder) const;
    // Tries, in this order: RateAction, ReadAction, FormFilled, Postback, TypingEvent,
    // TypedContent, LoadHistory; then any value becomes typingFinished carrying its text
    // (pretty JSON for a list or object). Fails (dataCorrupted "Unable to decode
    // ActionData") only when no value is there.
    static ActionData decode(const Decoder &decoder);

private:
    Value m_value;
};

} // namespace mivora

Q_DECLARE_METATYPE(mivora::ActionData)
