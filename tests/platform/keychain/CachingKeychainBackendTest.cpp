/*
 * Checks a keychain cache against an in-memory store that counts its reads. Tests act through the
 * cache, then reach behind it to lock the store, hide it or see what got through. Both sides share
 * one inner object, so what a test does to it directly happens without the cache taking part.
 */
#include "platform/keychain/CachingKeychainBackend.h"
#include "platform/keychain/InMemoryKeychainBackend.h"

#include <gtest/gtest.h>

using namespace mivora;

namespace {

class CachingKeychainBackendTest : public ::testing::Test
{
protected:
    // Must stay above the cache, which is constructed from it: members are initialized in
    // declaration order.
    std::shared_ptr<InMemoryKeychainBackend> inner = std::make_shared<InMemoryKeychainBackend>();
    CachingKeychainBackend cache {inner};
    const KeychainQuery key {"svc", std::nullopt, "userHash"};
};

TEST_F(CachingKeychainBackendTest, RepeatedReadsReachTheBackendOnce)
{
    EXPECT_FALSE(cache.read(key).found());
    EXPECT_FALSE(cache.read(key).found());
    EXPECT_EQ(inner->readCount(), 1); // "absent" is remembered too

    ASSERT_TRUE(cache.write(key, "v1"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cache.read(key).data, "v1");
    EXPECT_EQ(inner->readCount(), 1); // written through

    EXPECT_TRUE(cache.remove(key));
    EXPECT_FALSE(cache.read(key).found());
    // Asks the store itself, as a removal that only emptied the cache would pass the check above.
    EXPECT_FALSE(inner->read(key).found());
}

TEST_F(CachingKeychainBackendTest, LockedAnswersAreNotRemembered)
{
    ASSERT_TRUE(inner->write(key, "stored"));
    inner->setLocked(true);
    EXPECT_EQ(cache.read(key).status, KeychainRead::Status::unavailable);
    EXPECT_FALSE(cache.write(key, "new"));
    inner->setLocked(false);
    // Passes only if neither the unavailable answer nor the refused "new" was kept.
    EXPECT_EQ(cache.read(key).data, "stored");

    // No store at all: said so, and not remembered either.
    EXPECT_TRUE(cache.isAvailable());
    inner->setMissing(true);
    EXPECT_FALSE(cache.isAvailable());
    EXPECT_FALSE(cache.write(key, "new"));
    inner->setMissing(false);
    EXPECT_EQ(cache.read(key).data, "stored");
}

TEST_F(CachingKeychainBackendTest, WritesInOneGroupRefreshAnswersForOthers)
{
    const KeychainQuery grouped {"svc", QStringLiteral("group"), "userHash"};
    ASSERT_TRUE(cache.write(grouped, "g1"));
    EXPECT_EQ(cache.read(key).data, "g1"); // no group: every group matches
    // The cached "g1" belongs to the query without a group, so this write has to refresh more than
    // its own key.
    ASSERT_TRUE(cache.write(grouped, "g2"));
    EXPECT_EQ(cache.read(key).data, "g2");

    EXPECT_TRUE(cache.removeAll("svc", std::nullopt));
    EXPECT_FALSE(cache.read(key).found());
    EXPECT_FALSE(cache.read(grouped).found());
}

} // namespace
