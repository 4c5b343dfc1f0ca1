#pragma once

#include "attachments/Attachment.h"
#include "logging/SUILoggerService.h"
#include "support/Wait.h"
#include "json/Coding.h"

#include <boost/json.hpp>

#include <gtest/gtest.h>

namespace mivora::test {

template<class T> T decodeJSON(const char *json)
{
    return JSONDecoder().decode<T>(QByteArray(json));
}

// The value's JSON text read back: numbers as the text writes them (100, not 1E2).
template<class T> boost::json::object encodeJSON(const T &value)
{
    return boost::json::parse(JSONEncoder().encode(value).toStdString()).as_object();
}

// The kind of decoding failure `json` gives as a T; nothing when it decodes.
template<class T> std::optional<DecodingError::Kind> decodingFailure(const char *json)
{
    try {
        decodeJSON<T>(json);
        return std::nullopt;
    } catch (const DecodingError &error) {
        return error.kind();
    }
}

// The messages the global logger records while `action` runs (waiting until at least
// `expected` have arrived).
template<class F> QStringList globalLogDuring(F &&action, qsizetype expected)
{
    const std::shared_ptr<ChatLogger> log = sharedLoggerService().global.wrappedValue();
    QCoreApplication::processEvents();
    const qsizetype before = log->logs().size();
    action();
    EXPECT_TRUE(test::waitUntil([&] { return log->logs().size() >= before + expected; }));
    QStringList messages;
    const QList<LogEvent> logs = log->logs();
    for (qsizetype i = before; i < logs.size(); ++i)
        messages.append(logs.at(i).message());
    return messages;
}

} // namespace mivora::test
