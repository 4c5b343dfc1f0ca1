/*
 * Reads forms sent into the chat, submits the user's answers and renders a submitted form as text.
 * Decoding goes member by member through lenient reads, so one bad member falls back to its
 * default and the rest of the form survives. Submitting copies the fields into a FormFilled on the
 * caller's thread and publishes that copy from the socket thread, which never touches the form
 * object itself. FormFilled builds the JSON text of the answers, while its equality and hash look
 * at what names the fields, not at the answers.
 */
#include "model/Form.h"

#include "core/Hasher.h"
#include "logging/SUILoggerService.h"
#include "model/ActionData.h"
#include "model/ActionDataSubject.h"
#include "model/SocketPayload.h"
#include "platform/socketio/SocketActor.h"
#include "json/LenientCoding.h"
#include "json/ValueDescription.h"

#include <boost/json/serialize.hpp>

namespace mivora {

namespace {

// Gives the text quoted and escaped as one JSON string: a"b becomes "a\"b". The length passed is
// the UTF-8 byte count, so an embedded null character does not cut the text.
QString jsonString(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return QString::fromStdString(boost::json::serialize(boost::json::string(utf8.constData(), utf8.size())));
}

// The part of a field that identifies it for a filled form's equality: its name, else its
// placeholder, else nothing (id() would give a new UUID at every call).
QString stableId(const FormEventData::Field &field)
{
    return field.name ? *field.name : field.placeholder.value_or(QString());
}

} // namespace

// ---- button and field ------------------------------------------------------------------

FormEventData::Button FormEventData::Button::decode(const Decoder &decoder)
{
    const KeyedDecodingContainer container = decoder.container();
    Button button;
    button.show = decodeField<Lenient<bool>>(container, "show").value_or(false);
    button.caption = decodeField<Lenient<QString>>(container, "caption");
    button.triggerPostback = decodeField<Lenient<QString>>(container, "triggerPostback");
    return button;
}

void FormEventData::Button::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

// A field with neither name nor placeholder changes identifier between calls, so this value cannot
// serve as a lasting key for it.
QString FormEventData::Field::id() const
{
    if (name)
        return *name;
    if (placeholder)
        return *placeholder;
    return uuidString();
}

FormEventData::Field FormEventData::Field::decode(const Decoder &decoder)
{
    const KeyedDecodingContainer container = decoder.container();
    Field field;
    field.placeholder = decodeField<Lenient<QString>>(container, "placeholder");
    field.fieldPrefix = decodeField<Lenient<QString>>(container, "prefix");
    field.name = decodeField<Lenient<QString>>(container, "name");
    field.mask = decodeField<Lenient<QString>>(container, "mask");
    field.value = decodeField<Lenient<QString>>(container, "value").value_or(QString());
    return field;
}

void FormEventData::Field::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

size_t qHash(const FormEventData::Button &button, size_t seed)
{
    return Hasher(seed)
        .combine(button.show)
        .combine(button.caption)
        .combine(button.triggerPostback)
        .finalize();
}

// Feeds fewer members than the defaulted equality compares: equal fields still hash alike, and
// typing an answer leaves the hash unchanged.
size_t qHash(const FormEventData::Field &field, size_t seed)
{
    return Hasher(seed).combine(field.name).combine(field.mask).combine(field.placeholder).finalize();
}

// ---- form ------------------------------------------------------------------------------

FormEventData::FormEventData(
    std::optional<Button> button, std::optional<QString> comment, QList<Field> fields)
    : ChatEvent(SEvent::Case::form)
    , button(std::move(button))
    , comment(std::move(comment))
    , fields(std::move(fields))
{ }

FormEventData FormEventData::decode(const Decoder &decoder)
{
    const KeyedDecodingContainer container = decoder.container();
    return FormEventData(decodeField<Lenient<Button>>(container, "button"),
        decodeField<Lenient<QString>>(container, "comment"),
        decodeField<Lenient<QList<Field>>>(container, "fields").value_or(QList<Field>()));
}

void FormEventData::encode(Encoder &encoder) const
{
    ChatEvent::encode(encoder);
}

QString FormEventData::send() const
{
    // The function is qualified because the local variable hides its name. The dictionary is built
    // before posting, as both the log line and the returned text use it.
    const boost::json::object dictionary = mivora::dictionary(*this);
    FormFilled filled;
    filled.fields = fields;
    if (button)
        filled.triggerPostback = button->triggerPostback;
    // The closure owns copies, so answers typed after this call do not reach the published form.
    // The filled form goes out before the postback; without a trigger postback only the form is
    // sent.
    SocketActor::shared().post([filled, dictionary] {
        actionDataSubject().send(ActionData(filled));
        if (filled.triggerPostback)
            actionDataSubject().send(
                ActionData(std::make_shared<Postback>(*filled.triggerPostback, QString())));
        sharedLoggerService().ui->info(QStringLiteral("Filled Form: ") + dictionaryDescription(dictionary));
    });
    return prettyPrintedDictionaryText(dictionary);
}

// ---- filled form -----------------------------------------------------------------------

QString FormFilled::id() const
{
    QString text = type.rawValue();
    for (const FormEventData::Field &field : fields)
        text += field.id();
    return text;
}

// The key list keeps the order of first appearance, which the hash does not. Fields a=1, an
// unnamed one with x, then a=2 give the keys a and field, and the fields object {"a": "2","field":
// "x"}.
QString FormFilled::payloadText() const
{
    QStringList keys;
    QHash<QString, QString> answers;
    for (const FormEventData::Field &field : fields) {
        const QString key = field.name.value_or(QStringLiteral("field"));
        if (!answers.contains(key))
            keys.append(key);
        answers.insert(key, field.value);
    }
    QStringList pieces;
    for (const QString &key : keys)
        pieces.append(jsonString(key) + QStringLiteral(": ") + jsonString(answers.value(key)));
    return QStringLiteral("{\"type\": ") + jsonString(type.caseName()) + QStringLiteral(", \"fields\": {")
        + pieces.join(u',') + QStringLiteral("}}");
}

FormFilled FormFilled::decode(const Decoder &decoder)
{
    return decodeFields<FormFilled>(decoder);
}

void FormFilled::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

// Answers and the trigger postback are not compared, so the same form filled in twice with
// different answers counts as equal.
bool operator==(const FormFilled &a, const FormFilled &b)
{
    if (a.type != b.type || a.fields.size() != b.fields.size())
        return false;
    for (qsizetype i = 0; i < a.fields.size(); ++i) {
        if (stableId(a.fields.at(i)) != stableId(b.fields.at(i)))
            return false;
    }
    return true;
}

// Feeds what equality compares; using id() here would give equal forms with unnamed fields
// different hashes.
size_t qHash(const FormFilled &form, size_t seed)
{
    Hasher hasher(seed);
    hasher.combine(form.type).combine(form.fields.size());
    for (const FormEventData::Field &field : form.fields)
        hasher.combine(stableId(field));
    return hasher.finalize();
}

QString prettyPrintedDictionaryText(const boost::json::object &dictionary)
{
    const std::optional<QString> text = JSON(boost::json::value(dictionary)).rawString();
    if (!text)
        return QString();
    sharedLoggerService().global->debug(*text);
    return *text;
}

} // namespace mivora
