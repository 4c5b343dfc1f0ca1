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

    // The error of an answer whose body broke off (fewer bytes than its
    // Content-Length, a chunked body without its last chunk): the reply has an
    // HTTP status and a connection error. Nothing for a whole answer, a
    // refused redirect, or a reply without a status.
    static std::optional<URLError> ofCutOffBody(const QNetworkReply &reply);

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
