#pragma once

#include "core/Error.h"
#include "core/ErrorAlertConvertible.h"
#include "logging/LogEvent.h"
#include "network/URLError.h"
#include "network/URLResponse.h"
#include "json/CodingError.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace mivora {

// The errors of the file upload and of response checks in endpoint code; each
// one can be shown as an alert. The raw value and the alert title are the same
// text, which starts with a space (" Invalid url"). A plain value; any thread.
class MIVORA_EXPORT NetworkError : public Error, public ErrorAlertConvertible
{
public:
    [[noreturn]] void raise() const override { throw *this; }
    enum class Kind {
        invalidURL,
        urlError,
        requestFailed,
        decodingError,
        fileUploadFailed,
        unacceptableStatusCode,
        responceInvalid,
    };

    static NetworkError invalidURL(std::optional<QString> url = std::nullopt);
    static NetworkError urlError(URLError error);
    static NetworkError requestFailed(URLResponse responce);
    static NetworkError decodingError(std::optional<DecodingError> error = std::nullopt);
    static NetworkError fileUploadFailed(std::optional<LogEvent> event = std::nullopt);
    static NetworkError unacceptableStatusCode(int statusCode);
    static NetworkError responceInvalid(std::optional<QString> string = std::nullopt);

    // The case named by its raw value without the leading space ("Invalid
    // url"), with an empty payload; nothing for any other text.
    static std::optional<NetworkError> fromRawValue(QStringView rawValue);

    Kind kind() const { return m_kind; }
    QString rawValue() const;

    // Payloads.
    const std::optional<QString> &text() const { return m_text; } // invalidURL, responceInvalid
    const std::optional<URLError> &urlErrorValue() const { return m_urlError; }
    const std::optional<URLResponse> &responce() const { return m_responce; }
    const std::optional<DecodingError> &decodingErrorValue() const { return m_decodingError; }
    const std::optional<LogEvent> &event() const { return m_event; }
    int statusCode() const { return m_statusCode; }

    // The case with its payload: "invalidURL(\"x://y\")", "unacceptableStatusCode(404)",
    // "responceInvalid(string: nil)".
    QString description() const override;

    QString errorTitle() const override { return rawValue(); }
    QString errorMessage() const override;
    QString errorButtonText() const override { return QStringLiteral("OK"); }

private:
    explicit NetworkError(Kind kind);

    Kind m_kind;
    std::optional<QString> m_text;
    std::optional<URLError> m_urlError;
    std::optional<URLResponse> m_responce;
    std::optional<DecodingError> m_decodingError;
    std::optional<LogEvent> m_event;
    int m_statusCode = 0;
};

} // namespace mivora
