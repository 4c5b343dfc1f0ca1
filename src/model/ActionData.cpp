/*
 * Holds a client action as exactly one payload, turns it into a socket item or JSON, and hands out
 * the bus that carries such actions. The variant's index is the action's kind, and type,
 * socketPayload and encode each choose their result by the alternative held. The JSON form carries
 * no tag for the kind, so decode has to recognise a payload by trying the types in a fixed order.
 * The bus object is created on the first call of actionDataSubject and stays for the life of the
 * process.
 */
#include "model/ActionData.h"

#include "core/Dates.h"
#include "core/Hasher.h"
#include "model/ActionDataSubject.h"

#include <QCoreApplication>

#include <boost/json/string.hpp>

namespace mivora {

namespace {

// The byte count is passed along, so a text with a null character inside is kept whole.
boost::json::value text(const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    return boost::json::string(utf8.constData(), size_t(utf8.size()));
}

// Turns a failed reading into an empty result, so that ActionData::decode can go on to the next
// type. Only Error and what derives from it is absorbed; other exceptions pass through.
template<class T> std::optional<T> tryDecode(const Decoder &decoder)
{
    try {
        return Coding<T>::decode(decoder);
    } catch (const Error &) {
        return std::nullopt;
    }
}

} // namespace

// ---- read receipt ----------------------------------------------------------------------

QString ReadAction::id() const
{
    return dates::string(date);
}

boost::json::value ReadAction::socketPayload() const
{
    return text(dates::string(date));
}

ReadAction ReadAction::decode(const Decoder &decoder)
{
    return decodeFields<ReadAction>(decoder);
}

void ReadAction::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

bool operator==(const ReadAction &a, const ReadAction &b)
{
    return a.type == b.type && a.date == b.date;
}

// Takes in the same two fields that equality compares, so equal receipts hash alike.
size_t qHash(const ReadAction &action, size_t seed)
{
    return Hasher(seed).combine(action.type).combine(action.date).finalize();
}

// ---- action ----------------------------------------------------------------------------

ActionData::ActionData()
    : m_value(typingFinishedText())
{ }
// The one-argument constructors are implicit, so a payload can stand where an ActionData is
// expected; decode relies on this when it returns a bare payload.
ActionData::ActionData(RateAction rate)
    : m_value(std::move(rate))
{ }
ActionData::ActionData(FormFilled form)
    : m_value(std::move(form))
{ }
ActionData::ActionData(std::shared_ptr<Postback> postback)
    : m_value(std::move(postback))
{ }
ActionData::ActionData(std::shared_ptr<TypingEvent> typing)
    : m_value(std::move(typing))
{ }
ActionData::ActionData(TypedContent typedContent)
    : m_value(std::move(typedContent))
{ }
ActionData::ActionData(QString text)
    : m_value(std::move(text))
{ }
ActionData::ActionData(ReadAction read)
    : m_value(std::move(read))
{ }
ActionData::ActionData(LoadHistory loadHistory)
    : m_value(std::move(loadHistory))
{ }
ActionData::ActionData(JSON value)
    : m_value(std::move(value))
{ }

SEvent ActionData::type() const
{
    // kind() casts the variant's index to Case. The enumeration and the list of alternatives must
    // therefore change together, or an action would be sent under another one's event name.
    switch (kind()) {
    case Case::rate:
        return SEvent::Case::rate;
    case Case::form:
        return SEvent::Case::form;
    case Case::postback:
        return SEvent::Case::postback;
    case Case::typing:
        return SEvent::Case::typing;
    case Case::typedContent:
        return SEvent::Case::typedContent;
    case Case::typingFinished:
        return SEvent::Case::typingFinished;
    case Case::read:
        return SEvent::Case::read;
    case Case::loadHistory:
        return SEvent::Case::loadHistory;
    case Case::any:
        break;
    }
    return SEvent::some(QStringLiteral("json"));
}

boost::json::value ActionData::socketPayload() const
{
    // One overload for each alternative of Value; a new alternative needs its own here and a case
    // in type().
    struct Payload
    {
        boost::json::value operator()(const RateAction &rate) const { return rate.socketPayload(); }
        boost::json::value operator()(const FormFilled &form) const { return text(form.payloadText()); }
        boost::json::value operator()(const std::shared_ptr<Postback> &postback) const
        {
            // Dereferenced without a test, which is why the constructor asks for a pointer that is
            // not null. The typing event below relies on the same rule.
            return postback->socketPayload();
        }
        boost::json::value operator()(const std::shared_ptr<TypingEvent> &typing) const
        {
            return typing->socketPayload();
        }
        boost::json::value operator()(const TypedContent &content) const { return content.socketPayload(); }
        boost::json::value operator()(const QString &ending) const { return text(ending); }
        boost::json::value operator()(const ReadAction &read) const { return read.socketPayload(); }
        boost::json::value operator()(const LoadHistory &request) const { return request.socketPayload(); }
        boost::json::value operator()(const JSON &value) const
        {
            // A list, number or text has no members, so it goes out as an empty object.
            return value.dictionaryObject().value_or(boost::json::object());
        }
    };
    return std::visit(Payload(), m_value);
}

void ActionData::encode(Encoder &encoder) const
{
    // Only the payload itself is written, not its kind, so reading depends on the order in decode.
    std::visit([&encoder](const auto &payload) { encoder.encode(payload); }, m_value);
}

ActionData ActionData::decode(const Decoder &decoder)
{
    // The first type that reads without an error wins, even if a later one would fit as well.
    // Moving a type up or down can change what the same JSON becomes.
    if (auto rate = tryDecode<RateAction>(decoder))
        return *rate;
    if (auto read = tryDecode<ReadAction>(decoder))
        return *read;
    if (auto form = tryDecode<FormFilled>(decoder))
        return *form;
    // Event payloads are decoded as values and then moved into a shared object, so a decoded
    // action never holds a null pointer.
    if (auto postback = tryDecode<Postback>(decoder))
        return std::make_shared<Postback>(std::move(*postback));
    if (auto typing = tryDecode<TypingEvent>(decoder))
        return std::make_shared<TypingEvent>(std::move(*typing));
    if (auto content = tryDecode<TypedContent>(decoder))
        return *content;
    if (auto request = tryDecode<LoadHistory>(decoder))
        return *request;
    // The catch-all comes last: tried earlier, it would take the values meant for the types above.
    if (const std::optional<QString> raw = decoder.json().rawString())
        return *raw;
    decoder.throwDataCorrupted(QStringLiteral("Unable to decode ActionData"));
}

// ---- action bus ------------------------------------------------------------------------

ActionDataSubject::ActionDataSubject() = default;

ActionDataSubject &actionDataSubject()
{
    // A function-local static is initialised once even when several threads call at the same time.
    // The object is never deleted, so the reference stays valid while other statics are destroyed
    // at exit. Without an application object the bus stays on the thread that created it.
    static ActionDataSubject *const subject = [] {
        // A queued connection has to copy the action into an event, which needs the registered
        // type; doing it here puts it before any connection to the bus.
        qRegisterMetaType<ActionData>();
        auto *created = new ActionDataSubject();
        // Lives for the process, on the application's thread whichever thread asked first.
        if (QCoreApplication *application = QCoreApplication::instance())
            created->moveToThread(application->thread());
        return created;
    }();
    return *subject;
}

} // namespace mivora

#include "moc_ActionDataSubject.cpp"
