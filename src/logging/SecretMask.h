#pragma once

#include "core/Export.h"

#include <QString>
#include <QStringView>
#include <QUrl>

#include <boost/json/value.hpp>

namespace mivora {

// Masks secrets (tokens, the user hash, Authorization values, form answers)
// before they reach a log line or standard output. Any thread.
class MIVORA_EXPORT SecretMask
{
public:
    // "***" and the length ("***(40)"); the empty text stays empty.
    static QString mask(QStringView secret);
    // An Authorization value with its scheme kept: "Bearer ***(40)".
    static QString maskAuthorization(QStringView value);
    // Whether a field, header or parameter of this name holds a secret
    // (authorization, userHash, password, secret or any name with "token").
    static bool isSecretName(QStringView name);
    // The URL as text with the values of secret query parameters masked.
    static QString maskUrl(const QUrl &url);
    // The value with the texts under secret member names masked, at any depth.
    static boost::json::value maskJSON(boost::json::value value);
};

} // namespace mivora
