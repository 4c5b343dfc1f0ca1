#pragma once

// What ChatClient's files share.

#include "logging/SecretMask.h"
#include "json/EncodableConveniences.h"
#include "json/JSON.h"

#include <QString>

namespace mivora::chatclient {

// The value's storage form (sorted, pretty) with secrets masked, trimmed.
template<Encodable T> QString maskedPrettyJSON(const T &value)
{
    try {
        JSONEncoder encoder;
        encoder.dateEncodingStrategy = DateCodingStrategy::iso8601;
        return QString::fromUtf8(detail::sortedPrettyData(SecretMask::maskJSON(encoder.encodeToValue(value))))
            .trimmed();
    } catch (...) {
        return prettyPrintedJSONString(value).trimmed();
    }
}

} // namespace mivora::chatclient
