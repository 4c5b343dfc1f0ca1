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
    QSettings().remove("deviceID");
    const QString id = Device::deviceId();
    EXPECT_TRUE(upperUuid.match(id).hasMatch());
    EXPECT_EQ(QSettings().value("deviceID").toString(), id);
    EXPECT_EQ(Device::deviceId(), id);
    EXPECT_FALSE(Device::isIPad());
    EXPECT_FALSE(Device::isIPhone());
}

TEST(DeviceHelpersTest, OrientationFromTheOriginInFixedSpace)
{
    EXPECT_EQ(Screen::orientation(QPointF(0, 0)), DeviceOrientation::portrait);
    EXPECT_EQ(Screen::orientation(QPointF(0, 768)), DeviceOrientation::landscapeRight);
    EXPECT_EQ(Screen::orientation(QPointF(1024, 0)), DeviceOrientation::landscapeLeft);
    EXPECT_EQ(Screen::orientation(QPointF(1024, 768)), DeviceOrientation::portraitUpsideDown);
    // A desktop screen's space is its fixed space.
    EXPECT_EQ(Screen::orientation(), DeviceOrientation::portrait);
}

TEST(DeviceHelpersTest, PreviewOnlyForExactlyOne)
{
    for (const auto &[value, expected] :
        {std::pair {"1", true}, {"0", false}, {"true", false}, {"", false}}) {
        QProcessEnvironment environment;
        environment.insert("XCODE_RUNNING_FOR_PREVIEWS", value);
        EXPECT_EQ(ProcessInfo(environment).isSwiftUIPreview(), expected) << value;
    }
    EXPECT_FALSE(ProcessInfo(QProcessEnvironment()).isSwiftUIPreview());
}

TEST(DeviceHelpersTest, BundleTextsFallBack)
{
    const BundleInfo empty {{}};
    EXPECT_EQ(empty.buildNumber(), QString());
    EXPECT_EQ(empty.displayName(), QStringLiteral("-"));
    EXPECT_EQ(empty.versionNumber(), QStringLiteral("0.0.0"));
    const BundleInfo wrongTypes {
        {{"CFBundleDisplayName", 7}, {"CFBundleShortVersionString", QStringList {"1"}}}};
    EXPECT_EQ(wrongTypes.displayName(), QStringLiteral("-"));
    EXPECT_EQ(wrongTypes.versionNumber(), QStringLiteral("0.0.0"));
    const BundleInfo full {{{"CFBundleVersion", "42"}, {"CFBundleDisplayName", "Chat"},
        {"CFBundleShortVersionString", "1.2.3"}}};
    EXPECT_EQ(full.buildNumber(), QStringLiteral("42"));
    EXPECT_EQ(full.displayName(), QStringLiteral("Chat"));
    EXPECT_EQ(full.versionNumber(), QStringLiteral("1.2.3"));
}

} // namespace
