/*
 * Checks that a device keeps one identifier, held both in the keychain and in the settings.
 * Whichever place has it fills the other, the keychain wins when they differ, and only when both
 * are empty is a new one made. The fixture uses an in-memory keychain and a settings file in a
 * temporary folder, while the last test uses the application's standard settings.
 */
#include "persistence/DeviceIdentifier.h"
#include "persistence/DeviceHelpers.h"
#include "platform/keychain/InMemoryKeychainBackend.h"

#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mivora;

namespace {

const QRegularExpression upperUuid(
    QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));

class DeviceIdentifierTest : public ::testing::Test
{
protected:
    // Members are built in the order they are declared: the settings file needs the folder, and
    // the identifier needs the keychain and the settings, so keep this order.
    QTemporaryDir dir;
    QSettings store {dir.filePath("defaults.ini"), QSettings::IniFormat};
    KeychainWrapper wrapper {"svc", std::nullopt, std::make_shared<InMemoryKeychainBackend>()};
    std::shared_ptr<KeychainService> keychain = std::make_shared<KeychainService>(wrapper);
    DeviceIdentifier identifier {keychain, store};
    const QString key = DeviceIdentifier::storageKey();
};

TEST_F(DeviceIdentifierTest, KeychainWinsAndNothingIsWrittenWhenBothHaveOne)
{
    keychain->set("FROM-KEYCHAIN", key);
    store.setValue(key, "from-store");
    EXPECT_EQ(identifier.getDeviceIdentifier(), QStringLiteral("FROM-KEYCHAIN"));
    EXPECT_EQ(store.value(key).toString(), QStringLiteral("from-store"));
}

TEST_F(DeviceIdentifierTest, OnePlaceFillsTheOther)
{
    store.setValue(key, "from-store");
    EXPECT_EQ(identifier.getDeviceIdentifier(), QStringLiteral("from-store"));
    EXPECT_EQ(keychain->string(key), QStringLiteral("from-store"));

    // Now the other way round: the keychain got its value from the call above and has to restore
    // the settings.
    store.remove(key);
    EXPECT_EQ(identifier.getDeviceIdentifier(), QStringLiteral("from-store"));
    EXPECT_EQ(store.value(key).toString(), QStringLiteral("from-store"));
}

TEST_F(DeviceIdentifierTest, ResetMakesANewUpperCaseUuid)
{
    const QString first = identifier.getDeviceIdentifier();
    EXPECT_TRUE(upperUuid.match(first).hasMatch()) << first.toStdString();
    EXPECT_EQ(identifier.getDeviceIdentifier(), first);
    identifier.resetDeviceIdentifier();
    EXPECT_FALSE(store.contains(key));
    EXPECT_FALSE(keychain->hasValue(key));
    const QString second = identifier.getDeviceIdentifier();
    EXPECT_NE(second, first);
    EXPECT_TRUE(upperUuid.match(second).hasMatch());
    EXPECT_EQ(keychain->string(key), second);
}

TEST(DeviceHelpersTest, DeviceIdIsKeptInTheStandardSettings)
{
    // Clears what an earlier run may have left, so that the next call has to make an identifier
    // and store it.
    QSettings().remove("deviceID");
    const QString id = CurrentDevice::deviceId();
    EXPECT_TRUE(upperUuid.match(id).hasMatch());
    EXPECT_EQ(QSettings().value("deviceID").toString(), id);
    EXPECT_EQ(CurrentDevice::deviceId(), id);
    EXPECT_FALSE(CurrentDevice::isIPad());
    EXPECT_FALSE(CurrentDevice::isIPhone());
}

} // namespace
