#pragma once

#include "logging/SUILoggerService.h"
#include "platform/keychain/InMemoryKeychainBackend.h"
#include "support/Wait.h"
#include "json/Coding.h"
#include "json/Decoder.h"
#include "json/Encoder.h"

#include <QUuid>

#include <boost/json.hpp>

#include <gtest/gtest.h>

#include <memory>

namespace modeltest {

namespace bj = boost::json;

// The value read from JSON text.
template<class T> T decode(const char *json)
{
    return mivora::JSONDecoder().decode<T>(QByteArray(json));
}

// The value's JSON form as compact text, keys in the order written.
template<class T> std::string encode(const T &value)
{
    return bj::serialize(mivora::JSONEncoder().encodeToValue(value));
}

// The decoding failure of reading `json` as T; fails the test when it reads.
template<class T> mivora::DecodingError decodingError(const char *json)
{
    try {
        mivora::JSONDecoder().decode<T>(QByteArray(json));
    } catch (const mivora::DecodingError &error) {
        return error;
    }
    ADD_FAILURE() << "read without failure: " << json;
    return mivora::DecodingError::dataCorrupted({});
}

// The global logger's events recorded from its construction on. lines() writes a marker
// and waits for it, so everything logged before the call is in.
class GlobalLog
{
public:
    // Starts after everything logged before it (events are appended later, on the GUI
    // thread's event loop).
    GlobalLog()
        : m_start(drained())
    { }

    QList<mivora::LogEvent> events() const
    {
        const qsizetype end = drained();
        QList<mivora::LogEvent> found = logger()->logs().mid(m_start, end - m_start);
        found.removeIf([](const mivora::LogEvent &e) { return e.message().startsWith(markerPrefix()); });
        return found;
    }
    QStringList lines() const
    {
        QStringList texts;
        for (const mivora::LogEvent &event : events())
            texts.append(event.message());
        return texts;
    }

private:
    static QString markerPrefix() { return QStringLiteral("test marker "); }
    // Logs a marker, waits until it is in, and returns the number of events before it.
    static qsizetype drained()
    {
        const QString marker = markerPrefix() + QUuid::createUuid().toString();
        logger()->trace(marker);
        qsizetype position = -1;
        mivora::test::waitUntil([&] {
            const QList<mivora::LogEvent> all = logger()->logs();
            for (qsizetype i = all.size() - 1; i >= 0 && position < 0; --i) {
                if (all[i].message() == marker)
                    position = i;
            }
            return position >= 0;
        });
        EXPECT_GE(position, 0);
        return position;
    }
    static std::shared_ptr<mivora::ChatLogger> logger()
    {
        return mivora::sharedLoggerService().global.wrappedValue();
    }
    qsizetype m_start;
};

// Tests with a fresh in-memory keychain.
class KeychainTest : public ::testing::Test
{
protected:
    void SetUp() override { mivora::KeychainBackend::setShared(backend); }
    void TearDown() override { mivora::KeychainBackend::setShared(nullptr); }

    std::shared_ptr<mivora::InMemoryKeychainBackend> backend
        = std::make_shared<mivora::InMemoryKeychainBackend>();
};

} // namespace modeltest
