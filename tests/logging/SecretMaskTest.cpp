/*
 * Pins down how secrets are hidden in plain values, authorization headers and URL queries, and
 * which names count as secret.
 */
#include "logging/SecretMask.h"

#include <gtest/gtest.h>

using namespace mivora;

TEST(SecretMask, masksValuesKeepsSchemesAndOtherParameters)
{
    // The number is the length of the hidden text: six characters here.
    EXPECT_EQ(SecretMask::mask(u"abcdef"), "***(6)");
    EXPECT_EQ(SecretMask::mask(u""), "");
    // The scheme word stays readable and only the ten characters after it are counted.
    EXPECT_EQ(SecretMask::maskAuthorization(u"Bearer eyJhbGciOi"), "Bearer ***(10)");
    EXPECT_EQ(SecretMask::maskAuthorization(u"opaque"), "***(6)");

    const std::pair<const char16_t *, bool> names[] = {
        {u"Authorization", true}, {u"userHash", true}, {u"accessToken", true}, {u"deviceToken", true},
        {u"password", true},      {u"threadId", false}, {u"wId", false},
    };
    for (const auto &[name, secret] : names)
        EXPECT_EQ(SecretMask::isSecretName(QStringView(name)), secret) << QString::fromUtf16(name).toStdString();

    // Two secret parameters surround no plain one, so wId must survive unchanged.
    const QString masked
        = SecretMask::maskUrl(QUrl(QStringLiteral("wss://host/chat/?wId=k1&userHash=s3cr3t&token=abc")));
    EXPECT_FALSE(masked.contains("s3cr3t"));
    EXPECT_FALSE(masked.contains("abc"));
    EXPECT_TRUE(masked.contains("wId=k1"));
}
