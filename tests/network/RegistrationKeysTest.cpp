/*
 * Checks that each key resolves to one shared object: the client stays the same from call to call
 * until a host registers its own, and the monitor is the shared one.
 */
#include "network/NetworkMonitor.h"
#include "network/NetworkService.h"

using namespace mivora;

TEST(NetworkKeysTest, networkClientIsOneCachedServiceWithoutProviders)
{
    const std::shared_ptr<NetworkClient> client = keys::networkClient()();
    ASSERT_TRUE(client);
    EXPECT_EQ(keys::networkClient()(), client);
    const auto *service = dynamic_cast<const NetworkService *>(client.get());
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->urlSession(), NetworkService::sharedSession());
    EXPECT_FALSE(service->tokenManager());
    EXPECT_FALSE(service->syncTokenManager());

    // A host's own service, e.g. one that renews tokens.
    auto own = std::make_shared<NetworkService>();
    keys::networkClient().register_([own] { return own; });
    EXPECT_EQ(keys::networkClient()(), own);
    // The registration outlives this test's local variables, so it is undone here; otherwise later
    // tests would still be given this service.
    keys::networkClient().reset(FactoryResetOptions::all);
    EXPECT_NE(keys::networkClient()(), own);
}

TEST(NetworkKeysTest, connectionMonitorIsTheSharedMonitor)
{
    EXPECT_EQ(keys::connectionMonitor()(), NetworkMonitor::shared());
    EXPECT_EQ(keys::connectionMonitor()(), keys::connectionMonitor()());
}
