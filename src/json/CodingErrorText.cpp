/*
 * Renders coding errors as one line of text for logs. The overload for a caught exception finds
 * out its type by rethrowing it and hands decoding errors to the other overload.
 */
#include "json/CodingErrorText.h"

namespace mivora {

namespace {

QString kindName(DecodingError::Kind kind)
{
    switch (kind) {
    case DecodingError::Kind::typeMismatch:
        return QStringLiteral("typeMismatch");
    case DecodingError::Kind::valueNotFound:
        return QStringLiteral("valueNotFound");
    case DecodingError::Kind::keyNotFound:
        return QStringLiteral("keyNotFound");
    case DecodingError::Kind::dataCorrupted:
        break;
    }
    return QStringLiteral("dataCorrupted");
}

} // namespace

QString debugText(const DecodingError &error)
{
    CodingPath path = error.codingPath();
    // The error's path ends at the object that lacks the key, so the key is added to this copy.
    if (error.kind() == DecodingError::Kind::keyNotFound && error.key())
        path.append(*error.key());
    QString text = kindName(error.kind());
    if (!path.isEmpty())
        text += u'(' + pathText(path) + u')';
    return text + QStringLiteral(": ") + error.debugDescription();
}

QString debugText(const std::exception_ptr &error)
{
    // Rethrowing a null exception_ptr is undefined, so it is answered first.
    if (!error)
        return QStringLiteral("nil");
    try {
        std::rethrow_exception(error);
    } catch (const DecodingError &e) {
        // DecodingError derives from Error, so its handler must come before that one or the kind
        // and path would be lost.
        return debugText(e);
    } catch (const Error &e) {
        return e.localizedDescription();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace mivora
