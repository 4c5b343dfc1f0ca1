/*
 * Converts attachment kinds to and from their raw text through two parallel tables, with file as
 * the fallback when reading.
 */
#include "attachments/AttachType.h"

#include "core/CaseMatching.h"

#include <array>

namespace mivora {

namespace {

constexpr std::array<AttachType, 6> cases {AttachType::image, AttachType::file, AttachType::video,
    AttachType::location, AttachType::contact, AttachType::product};

// The order must match `cases` and the enum: toString uses the enum value as the index, so video,
// value 2, reads the third text.
const std::array<QString, 6> &rawValues()
{
    static const std::array<QString, 6> values {QStringLiteral("image"), QStringLiteral("file"),
        QStringLiteral("video"), QStringLiteral("location"), QStringLiteral("contact"),
        QStringLiteral("product")};
    return values;
}

} // namespace

QList<AttachType> allAttachTypes()
{
    return {cases.begin(), cases.end()};
}

QString toString(AttachType type)
{
    return rawValues()[size_t(type)];
}

AttachType attachTypeFromRawValue(const QString &text)
{
    return firstCase<AttachType>(cases, rawValues(), text).value_or(AttachType::file);
}

} // namespace mivora
