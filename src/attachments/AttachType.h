#pragma once

#include "core/Export.h"
#include "json/Coding.h"

#include <QList>
#include <QString>

#include <optional>

namespace mivora {

// The kind of an attachment; its raw value (the case name) travels under "type".
enum class AttachType { image, file, video, location, contact, product };

// Every kind, in case order.
MIVORA_EXPORT QList<AttachType> allAttachTypes();
// "image", "file", ...
MIVORA_EXPORT QString toString(AttachType type);
// The kind `text` names by firstCase ("IMAGE" and "Image" give image, "vid" video); file
// when it names none, the empty text included. Never fails.
MIVORA_EXPORT AttachType attachTypeFromRawValue(const QString &text);

inline size_t qHash(AttachType type, size_t seed = 0)
{
    return qHash(toString(type), seed);
}

// Travels as its raw value; any text reads as attachTypeFromRawValue reads it, a value
// that is no text is a typeMismatch.
template<> struct EnumCoding<AttachType>
{
    static QString toString(AttachType type) { return mivora::toString(type); }
    static std::optional<AttachType> fromString(const QString &text) { return attachTypeFromRawValue(text); }
};

} // namespace mivora
