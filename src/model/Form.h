#pragma once

#include "core/Export.h"
#include "model/ChatEvent.h"

#include <boost/json/object.hpp>

#include <QList>
#include <QString>

#include <optional>

namespace mivora {

// A form the server puts into the chat: input fields, an optional button and comment
// (kind form). The form bubble writes the user's answers into `fields` on the main thread
// and submits with send(). Written as the base only ("type" and "id"); equal and hashed as
// the base. A shared object, like every event.
class MIVORA_EXPORT FormEventData : public ChatEvent
{
public:
    struct MIVORA_EXPORT Button
    {
        bool show = false;
        std::optional<QString> caption {};
        std::optional<QString> triggerPostback {}; // the postback value submitting sends

        // "show" a JSON Boolean, else false; "caption", "triggerPostback" texts, else none.
        // Never fails for an object.
        static Button decode(const Decoder &decoder);
        // "show" always; the others when present.
        void encode(Encoder &encoder) const;

        friend bool operator==(const Button &, const Button &) = default;
        BOOST_DESCRIBE_CLASS(Button, (), (show, caption, triggerPostback), (), ())
    };

    struct MIVORA_EXPORT Field
    {
        std::optional<QString> placeholder {};
        std::optional<QString> fieldPrefix {}; // travels as "prefix"
        std::optional<QString> name {}; // the key of its answer
        std::optional<QString> mask {};
        QString value {}; // the answer; empty until the user types

        // The name, else the placeholder, else a new UUID text (a new one at every call).
        QString id() const;

        // Each key a text, else none ("value" else empty). Never fails for an object.
        static Field decode(const Decoder &decoder);
        // The present ones, then "value" always.
        void encode(Encoder &encoder) const;

        friend bool operator==(const Field &, const Field &) = default;
        static constexpr RenamedKey codingKeys[] = {{"fieldPrefix", "prefix"}};
        BOOST_DESCRIBE_CLASS(Field, (), (placeholder, fieldPrefix, name, mask, value), (), ())
    };

    // Kind form, a new UUID text as identifier.
    explicit FormEventData(std::optional<Button> button = std::nullopt,
        std::optional<QString> comment = std::nullopt, QList<Field> fields = {});

    std::optional<Button> button;
    std::optional<QString> comment;
    QList<Field> fields;

    // Reads "button", "comment" and "fields" when they read (a list with one element that
    // is not an object gives no fields); fails only for a value that is not an object. The
    // kind is form, the identifier a new UUID text ("id" is not read).
    static FormEventData decode(const Decoder &decoder);
    // The base's two keys only.
    void encode(Encoder &encoder) const override;

    // Submits the form: takes its fields and button now (call it on the thread that owns
    // the form, the main thread), then on the socket thread publishes on the action bus
    // the filled form and, when the button names a trigger postback, a postback with that
    // value and an empty caption, and logs "Filled Form: …" (ui logger). Returns at once
    // the form's JSON form ({"type", "id"}) as pretty text.
    QString send() const;

    BOOST_DESCRIBE_CLASS(FormEventData, (ChatEvent), (button, comment, fields), (), ())
};

MIVORA_EXPORT size_t qHash(const FormEventData::Button &button, size_t seed = 0);
// The name, mask and placeholder; the prefix and answer are not fed.
MIVORA_EXPORT size_t qHash(const FormEventData::Field &field, size_t seed = 0);

// A submitted form: its fields with the user's answers and the button's trigger postback.
// A plain value; any thread.
struct MIVORA_EXPORT FormFilled
{
    SEvent type = SEvent::Case::form;
    QList<FormEventData::Field> fields {};
    std::optional<QString> triggerPostback {};

    // The kind's raw value followed by every field's id.
    QString id() const;
    // What a form action carries to the server, one JSON text (not an object):
    // {"type": "<case name>", "fields": {"<name>": "<answer>",…}}, one entry per field name
    // ("field" for a field without one; a later answer replaces an earlier one under the
    // same key), keys and answers escaped as JSON strings.
    QString payloadText() const;

    // "type" (a kind) and "fields" required, "triggerPostback" text if present; written
    // in that order, "triggerPostback" when present.
    static FormFilled decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;

    BOOST_DESCRIBE_CLASS(FormFilled, (), (type, fields, triggerPostback), (), ())
};

// Equal when the kinds' raw values and the fields' names (else placeholders) are, in order.
MIVORA_EXPORT bool operator==(const FormFilled &a, const FormFilled &b);
MIVORA_EXPORT size_t qHash(const FormFilled &form, size_t seed = 0);

// The pretty-printed JSON text of a dictionary (the empty text when it cannot be written),
// also logged (global logger, debug) when it is written.
MIVORA_EXPORT QString prettyPrintedDictionaryText(const boost::json::object &dictionary);

} // namespace mivora
