#include "attachments/AttachType.h"

#include "core/CaseMatching.h"

namespace mivora {

QList<AttachType> allAttachTypes()
{
    using enum AttachType;
    return {image, file, video, location, contact, product};
}

QString toString(AttachType type)
{
    switch (type) {
    case AttachType::image:
        return QStringLiteral("image");
    case AttachType::file:
        return QStringLiteral("file");
    case AttachType::video:
        return QStringLiteral("video");
    case AttachType::location:
        return QStringLiteral("location");
    case AttachType::contact:
        return QStringLiteral("contact");
    case AttachType::product:
        return QStringLiteral("product");
    }
    return {};
}

AttachType attachTypeFromRawValue(const QString &text)
{
    return firstCase(allAttachTypes(), text, [](AttachType type) {
        return toString(type);
    }).value_or(AttachType::file);
}

} // namespace mivora
