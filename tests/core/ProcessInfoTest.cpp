/*
 * Checks what is read from environment variables and bundle entries; the tests hand both in, so
 * the real environment plays no part.
 */
#include "core/ProcessInfo.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <utility>

using namespace mivora;

TEST(ProcessInfo, PreviewOnlyForExactlyOne)
{
    for (const auto &[value, expected] :
        {std::pair {"1", true}, {"0", false}, {"true", false}, {"", false}}) {
        QProcessEnvironment environment;
        environment.insert("XCODE_RUNNING_FOR_PREVIEWS", value);
        EXPECT_EQ(ProcessInfo(environment).isSwiftUIPreview(), expected) << value;
    }
    // A variable that is not set counts as off.
    EXPECT_FALSE(ProcessInfo(QProcessEnvironment()).isSwiftUIPreview());
}

TEST(BundleInfo, BundleTextsFallBack)
{
    const BundleInfo empty {{}};
    EXPECT_EQ(empty.buildNumber(), QString());
    EXPECT_EQ(empty.displayName(), QStringLiteral("-"));
    EXPECT_EQ(empty.versionNumber(), QStringLiteral("0.0.0"));
    // A value of the wrong type counts as missing. QVariant would turn both of these into text, 7
    // into "7", so the type itself has to be looked at.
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
