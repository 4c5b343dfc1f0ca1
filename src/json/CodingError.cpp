/*
 * Builds decoding and encoding errors and turns coding paths into lists and text. The decoding
 * factories pass a kind, and the fields that kind uses, to a private constructor that picks the
 * user-facing text from the kind. An error stores its path as a finished CodingPath, which
 * materialize can build from linked steps and pathText can render for logs.
 */
#include "json/CodingError.h"

namespace mivora {

namespace {

QString descriptionOf(DecodingError::Kind kind)
{
    switch (kind) {
    case DecodingError::Kind::valueNotFound:
    case DecodingError::Kind::keyNotFound:
        return QStringLiteral("The data couldn’t be read because it is missing.");
    case DecodingError::Kind::typeMismatch:
    case DecodingError::Kind::dataCorrupted:
        // Leaves for the return below the switch, which also answers for a value outside the enum.
        break;
    }
    return QStringLiteral("The data couldn’t be read because it isn’t in the correct format.");
}

} // namespace

QString pathText(const CodingPath &path)
{
    QString text;
    for (const CodingKey &key : path) {
        if (key.intValue) {
            // A position attaches without a dot, so position 2 followed by the key id gives
            // "[2].id".
            text += u'[' + key.stringValue + u']';
        } else {
            if (!text.isEmpty())
                text += u'.';
            text += key.stringValue;
        }
    }
    return text;
}

CodingPath detail::materialize(const PathLink *link)
{
    CodingPath path;
    // The chain starts at the innermost step and leads outwards, so prepending puts the top-level
    // step first; a null link gives an empty path.
    for (; link; link = link->parent) {
        // A link with neither position nor key adds no step.
        if (link->index >= 0)
            path.prepend(CodingKey::fromInt(link->index));
        else if (link->key)
            path.prepend(CodingKey::fromString(QString::fromUtf8(link->key, link->keySize)));
    }
    return path;
}

DecodingError::DecodingError(Kind kind, QString type, std::optional<CodingKey> key, Context context)
    : Error(descriptionOf(kind))
    , m_kind(kind)
    , m_type(std::move(type))
    , m_key(std::move(key))
    , m_context(std::move(context))
{ }

DecodingError DecodingError::typeMismatch(const QString &type, Context context)
{
    return DecodingError(Kind::typeMismatch, type, std::nullopt, std::move(context));
}

DecodingError DecodingError::valueNotFound(const QString &type, Context context)
{
    return DecodingError(Kind::valueNotFound, type, std::nullopt, std::move(context));
}

DecodingError DecodingError::keyNotFound(const CodingKey &key, Context context)
{
    return DecodingError(Kind::keyNotFound, QString(), key, std::move(context));
}

DecodingError DecodingError::dataCorrupted(Context context)
{
    return DecodingError(Kind::dataCorrupted, QString(), std::nullopt, std::move(context));
}

EncodingError::EncodingError(QString value, Context context)
    : Error(QStringLiteral("The data couldn’t be written because it isn’t in the correct format."))
    , m_value(std::move(value))
    , m_context(std::move(context))
{ }

EncodingError EncodingError::invalidValue(const QString &value, Context context)
{
    return EncodingError(value, std::move(context));
}

} // namespace mivora
