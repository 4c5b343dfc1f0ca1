/*
 * Exercises the static Keychain calls against an in-memory backend, installed as the shared one
 * before each test so that the stored items can be inspected directly. Reads that fail return
 * nothing, and the reason for a failed query is looked up in the shared keychain logger. The
 * application group and the wrapper are process-wide state: the group is reset after each test,
 * but a wrapper fixed by one test stays for those that run later in the same process.
 */
#include "persistence/Keychain.h"
#include "core/di/Container.h"
#include "logging/SUILoggerService.h"
#include "persistence/ApplicationGroup.h"
#include "platform/keychain/InMemoryKeychainBackend.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

using namespace mivora;
using Keys = Keychain::Keys;

namespace {

// Polls the shared logger until an entry of this level starts with the prefix, so an entry that
// arrives late is still found. Each match overwrites the previous one, so the last in logs() order
// is returned; when the wait runs out without a match the result is empty.
std::optional<LogEvent> keychainEvent(const QString &prefix, LogLevel level)
{
    auto logger = sharedLoggerService().keychain.wrappedValue();
    std::optional<LogEvent> found;
    test::waitUntil([&] {
        for (const LogEvent &event : logger->logs()) {
            if (event.message().startsWith(prefix) && event.level() == level)
                found = event;
        }
        return found.has_value();
    });
    return found;
}

bool keychainLogged(const QString &prefix, LogLevel level)
{
    return keychainEvent(prefix, level).has_value();
}

class KeychainTest : public ::testing::Test
{
protected:
    void SetUp() override { KeychainBackend::setShared(backend); }
    void TearDown() override
    {
        KeychainBackend::setShared(nullptr);
        ApplicationGroup::reset();
    }

    std::shared_ptr<InMemoryKeychainBackend> backend = std::make_shared<InMemoryKeychainBackend>();
};

// One test: the shared wrapper is fixed for the process once configured.
TEST_F(KeychainTest, AccessGroupComesFromConfigurationAndItemsAreNotSplit)
{
    // Before configuration: a warning, and no access group.
    ApplicationGroup::reset();
    Keychain::set(QStringLiteral("hash-before"), Keys::Case::userHash);
    EXPECT_FALSE(Keychain::sharedKeychainWrapper().accessGroup());
    EXPECT_TRUE(
        keychainLogged(QStringLiteral("Keychain used before the SDK was configured"), LogLevel::warning));
    EXPECT_EQ(backend->items().front().service, KeychainWrapper::defaultServiceName());

    // Configured: the group is used from now on; a group-less access still sees the group's items.
    ApplicationGroup::configure(QStringLiteral("group.chat"));
    KeychainWrapper &wrapper = Keychain::sharedKeychainWrapper();
    EXPECT_EQ(wrapper.accessGroup(), QStringLiteral("group.chat"));
    EXPECT_EQ(&Keychain::sharedKeychainWrapper(), &wrapper);
    // A different key from the first write, so this adds a second item and back() is the one
    // written with the group.
    Keychain::set(QStringLiteral("hash-after"), Keys::Case::sessionId);
    EXPECT_EQ(backend->items().back().accessGroup, QStringLiteral("group.chat"));
    ApplicationGroup::reset();
    EXPECT_EQ(Keychain::key(Keys::Case::sessionId), QStringLiteral("hash-after"));

    // A later configuration does not change the fixed wrapper.
    ApplicationGroup::configure(QStringLiteral("group.other"));
    EXPECT_EQ(&Keychain::sharedKeychainWrapper(), &wrapper);
    EXPECT_EQ(wrapper.accessGroup(), QStringLiteral("group.chat"));
}

TEST_F(KeychainTest, ItemsUseTheirAccountTexts)
{
    Keychain::set(QStringLiteral("key-1"), Keys::Case::apiKey);
    EXPECT_EQ(backend->items().back().account, QStringLiteral("wId"));
    EXPECT_EQ(Keychain::key(Keys::Case::apiKey), QStringLiteral("key-1"));
    EXPECT_FALSE(Keychain::key(Keys::Case::userId));

    // A caption whose postback value is "userHash" cannot overwrite the user hash.
    Keychain::set(QStringLiteral("hash"), Keys::Case::userHash);
    Keychain::set(QStringLiteral("Pay"), Keys::caption(QStringLiteral("userHash")));
    EXPECT_EQ(Keychain::key(Keys::Case::userHash), QStringLiteral("hash"));
    EXPECT_EQ(Keychain::key(Keys::caption(QStringLiteral("userHash"))), QStringLiteral("Pay"));

    Keychain::setData(QByteArray("\xff", 1), Keys::socketQuery(QStringLiteral("t-1")));
    // The item exists, so the empty result below comes from decoding: 0xff cannot occur in UTF-8.
    EXPECT_EQ(backend->items().back().account, QStringLiteral("socketQuery.t-1"));
    EXPECT_FALSE(Keychain::key(Keys::socketQuery(QStringLiteral("t-1")))); // not UTF-8
}

} // namespace

namespace {

struct StoredQuery
{
    QString sessionId;
    QString threadId;
};
// Lists the members so that generic code can match them to the JSON names; the macro has to stand
// in the namespace of the struct.
BOOST_DESCRIBE_STRUCT(StoredQuery, (), (sessionId, threadId))

TEST_F(KeychainTest, QueryDecodesOrLogsWhy)
{
    Keychain::setData(R"({"sessionId":"s-1","threadId":"t-1"})", Keys::socketQuery(QStringLiteral("t-1")));
    const std::optional<StoredQuery> query = Keychain::query<StoredQuery>(QStringLiteral("t-1"));
    ASSERT_TRUE(query);
    EXPECT_EQ(query->sessionId, QStringLiteral("s-1"));

    EXPECT_FALSE(Keychain::query<StoredQuery>(QStringLiteral("t-2")));
    const auto empty = keychainEvent(QStringLiteral("Query ERROR!  --- Keychain is empty!"), LogLevel::error);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->message(), QStringLiteral("Query ERROR!  --- Keychain is empty!"));
    EXPECT_EQ(empty->metadata().fileText(), QStringLiteral("KeychainStorage"));
    try {
        // The event carries the error as an exception pointer, so rethrowing is what gives back
        // its type and kind.
        std::rethrow_exception(empty->error());
    } catch (const StorageError &error) {
        EXPECT_EQ(error.kind(), StorageError::Kind::notFound);
    } catch (...) {
        ADD_FAILURE() << "another error attached";
    }

    Keychain::setData("plain text", Keys::socketQuery(QStringLiteral("t-3")));
    EXPECT_FALSE(Keychain::query<StoredQuery>(QStringLiteral("t-3")));
    // This prefix has a line break where the empty-keychain message has a second space, so the
    // entry logged for t-2 cannot match.
    const auto broken = keychainEvent(QStringLiteral("Query ERROR! \n "), LogLevel::error);
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->message(), QStringLiteral("Query ERROR! \n ") + broken->errorDescription());
    // Without this, a message made of the prefix alone would satisfy the comparison above.
    EXPECT_FALSE(broken->errorDescription().isEmpty());
}

} // namespace
