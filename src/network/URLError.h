#pragma once

#include "core/Error.h"

#include <QNetworkReply>

#include <optional>

namespace mivora {

// The transport failed: no HTTP answer arrived (no connection, TLS refused,
// time-out, connection dropped). The localised description is Qt's text of
// the failure.
class MIVORA_EXPORT URLError : public Error
{
public:
    [[noreturn]] void raise() const override { throw *this; }
    URLError(QNetworkReply::NetworkError code, const QString &description);
    // A failure of an unknown kind with Qt's own text for it.
    URLError();

    // The error of an answer whose body broke off, `bodySize` being the bytes
    // read of it: a reply with an HTTP status and a connection error (a
    // chunked body without its last chunk, a closed connection), or a body
    // shorter than its Content-Length (over HTTP/2 a reset stream ends the
    // reply without an error), which is RemoteHostClosedError. Nothing for a
    // whole answer, an answer without a body (HEAD, 1xx, 204, 304), a refused
    // redirect, or a reply without a status. The length is the body's only when
    // Qt does not decode it (see URLRequest::askForCheckableBody).
    static std::optional<URLError> ofCutOffBody(const QNetworkReply &reply, qint64 bodySize);
    // Whether an answer of `status` to `reply`'s request has a body at all:
    // not for HEAD, 1xx, 204 or 304, whatever length its header gives.
    static bool hasBody(const QNetworkReply &reply, int status);

    QNetworkReply::NetworkError code() const { return m_code; }
    // "URLError(<code name>): <description>"
    QString debugDescription() const;

    friend bool operator==(const URLError &a, const URLError &b)
    {
        return a.m_code == b.m_code && a.localizedDescription() == b.localizedDescription();
    }

private:
    QNetworkReply::NetworkError m_code;
};

} // namespace mivora
