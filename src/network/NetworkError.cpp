/*
 * Builds upload and response errors and turns them into text. The constructor fixes the kind and
 * the base text; the factory for a kind then fills the payload that belongs to it and leaves the
 * others empty. The readers switch on the kind and use that payload, so kind and payload must stay
 * in step. The raw values live in one table that rawValue() and fromRawValue() both index by kind.
 */
#include "network/NetworkError.h"

#include "core/LocaleString.h"
#include "json/CodingErrorText.h"

#include <array>

namespace mivora {

namespace {

// Indexed by Kind, so the order must follow the enum. Each entry needs its one leading space:
// rawValue() returns it whole, fromRawValue() skips exactly one character.
constexpr std::array<const char *, 7> kindRawValues = {
    " Invalid url",
    " Url error",
    " Request failed",
    " Decoding error",
    " File upload failed",
    " Unacceptable status code",
    " Responce invalid",
};

} // namespace

// The base text carries the kind's position in the enum: unacceptableStatusCode gives "error 5".
NetworkError::NetworkError(Kind kind)
    : Error(QStringLiteral("The operation couldn’t be completed. (MivoraChatSDK.NetworkError error %1.)")
                .arg(int(kind)))
    , m_kind(kind)
{ }

QString NetworkError::description() const
{
    switch (m_kind) {
    case Kind::invalidURL:
        return QStringLiteral("invalidURL(%1)").arg(quoted(m_text));
    case Kind::urlError:
        return QStringLiteral("urlError(%1)").arg(m_urlError ? m_urlError->debugDescription() : QString());
    case Kind::requestFailed:
        return QStringLiteral("requestFailed(responce: %1)")
            .arg(m_responce ? m_responce->debugDescription() : QString());
    case Kind::decodingError:
        return QStringLiteral("decodingError(%1)")
            .arg(m_decodingError ? debugText(*m_decodingError) : QStringLiteral("nil"));
    case Kind::fileUploadFailed:
        // A missing event is passed to quoted() as an empty optional, not as an empty string, so
        // the two stay distinguishable.
        return QStringLiteral("fileUploadFailed(%1)")
            .arg(quoted(m_event ? std::optional<QString>(m_event->message()) : std::nullopt));
    case Kind::unacceptableStatusCode:
        return QStringLiteral("unacceptableStatusCode(%1)").arg(m_statusCode);
    case Kind::responceInvalid:
        // Leaves the switch for the return below it, so the function ends in a return on every
        // path.
        break;
    }
    return QStringLiteral("responceInvalid(string: %1)").arg(quoted(m_text));
}

NetworkError NetworkError::invalidURL(std::optional<QString> url)
{
    NetworkError error(Kind::invalidURL);
    error.m_text = std::move(url);
    return error;
}

NetworkError NetworkError::urlError(URLError urlError)
{
    NetworkError error(Kind::urlError);
    error.m_urlError = std::move(urlError);
    return error;
}

NetworkError NetworkError::requestFailed(URLResponse responce)
{
    NetworkError error(Kind::requestFailed);
    error.m_responce = std::move(responce);
    return error;
}

NetworkError NetworkError::decodingError(std::optional<DecodingError> decodingError)
{
    NetworkError error(Kind::decodingError);
    error.m_decodingError = std::move(decodingError);
    return error;
}

NetworkError NetworkError::fileUploadFailed(std::optional<LogEvent> event)
{
    NetworkError error(Kind::fileUploadFailed);
    error.m_event = std::move(event);
    return error;
}

NetworkError NetworkError::unacceptableStatusCode(int statusCode)
{
    NetworkError error(Kind::unacceptableStatusCode);
    error.m_statusCode = statusCode;
    return error;
}

NetworkError NetworkError::responceInvalid(std::optional<QString> string)
{
    NetworkError error(Kind::responceInvalid);
    error.m_text = std::move(string);
    return error;
}

std::optional<NetworkError> NetworkError::fromRawValue(QStringView rawValue)
{
    for (std::size_t i = 0; i < kindRawValues.size(); ++i) {
        // The + 1 skips the leading space: "Invalid url" matches entry 0, while " Invalid url", as
        // rawValue() gives it, matches nothing.
        if (rawValue != QLatin1String(kindRawValues[i] + 1))
            continue;
        switch (Kind(i)) {
        case Kind::invalidURL:
            return invalidURL();
        case Kind::urlError:
            return urlError(URLError());
        case Kind::requestFailed:
            return requestFailed(URLResponse());
        case Kind::decodingError:
            return decodingError();
        case Kind::fileUploadFailed:
            // This case gets a made-up event, not an empty payload, so errorMessage() takes the
            // event's message and not the general upload text.
            return fileUploadFailed(LogEvent(
                LogLevel::error, QStringLiteral("File upload failed"), {}, LogMetadata(__FILE__, __LINE__)));
        case Kind::unacceptableStatusCode:
            return unacceptableStatusCode(0);
        case Kind::responceInvalid:
            return responceInvalid();
        }
    }
    return std::nullopt;
}

QString NetworkError::rawValue() const
{
    return QString::fromLatin1(kindRawValues[std::size_t(m_kind)]);
}

QString NetworkError::errorMessage() const
{
    switch (m_kind) {
    case Kind::invalidURL:
        return toString(LocaleString::isNoAppOpenThisFile) + m_text.value_or(QString());
    case Kind::urlError:
        // Read without a check: the constructor is private and urlError() is the factory for this
        // kind, which always sets the payload. The same holds for requestFailed below. A new way
        // to make these kinds must set it too.
        return QStringLiteral("URL error: ") + m_urlError->debugDescription();
    case Kind::requestFailed:
        return toString(LocaleString::errorToSendMessage) + m_responce->debugDescription();
    case Kind::decodingError:
        return toString(LocaleString::errorOccurredWhileOpeningFile)
            + (m_decodingError ? m_decodingError->localizedDescription() : QString());
    case Kind::fileUploadFailed:
        // The event's own message goes first; the localized text stands in only when there is no
        // event.
        return m_event ? m_event->message() : toString(LocaleString::uploadError);
    case Kind::unacceptableStatusCode:
        return QStringLiteral("Response status code was unacceptable: %1.").arg(m_statusCode);
    case Kind::responceInvalid:
        break;
    }
    return QStringLiteral("Responce cannot be converable to HTTPURLResponse ");
}

} // namespace mivora
