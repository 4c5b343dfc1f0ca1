#pragma once

#include "core/Export.h"
#include "core/Uuid.h"
#include "model/SEvent.h"
#include "json/Coding.h"

#include <QString>

namespace mivora {

// The base of every event object of the chat protocol: its kind and its identifier.
// Events are shared objects (std::shared_ptr): whoever holds one sees changes made
// through another holder; change them on one thread at a time.
//
// Equality and hash: the identifier and the kind's raw value only; subclass fields take
// no part. JSON: the base writes {"type": raw value, "id": identifier}; a subclass that
// adds fields to its JSON form overrides encode.
class MIVORA_EXPORT ChatEvent
{
public:
    explicit ChatEvent(SEvent type, QString id = uuidString());
    virtual ~ChatEvent();
    ChatEvent(const ChatEvent &) = default;
    ChatEvent &operator=(const ChatEvent &) = default;
    ChatEvent(ChatEvent &&) = default;
    ChatEvent &operator=(ChatEvent &&) = default;

    SEvent type;
    QString id;

    // Reading the base: "id" as text (absent, null or another kind gives a new UUID text)
    // and "type" as a kind (required: absent, null or not text is typeMismatch).
    static ChatEvent decode(const Decoder &decoder);
    virtual void encode(Encoder &encoder) const;

    BOOST_DESCRIBE_CLASS(ChatEvent, (), (type, id), (), ())

protected:
    // The base's two readings, for subclasses that read their own forms.
    static SEvent decodeType(const KeyedDecodingContainer &container);
    static QString decodeIdentifier(const KeyedDecodingContainer &container);
};

inline bool operator==(const ChatEvent &a, const ChatEvent &b)
{
    return a.id == b.id && a.type == b.type;
}

// The identifier, then the kind's raw value.
MIVORA_EXPORT size_t qHash(const ChatEvent &event, size_t seed = 0);

} // namespace mivora
