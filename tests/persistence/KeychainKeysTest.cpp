/*
 * Checks both directions between a key and the text its item is stored under. One test goes from
 * keys to text, for the fixed cases and the two families that carry a text of their own; the other
 * goes from free text to a key, where partial or differently written matches are accepted and
 * unmatched text becomes a caption.
 */
#include "persistence/KeychainKeys.h"

#include <gtest/gtest.h>

using namespace mivora;
using Keys = KeychainKeys;

namespace {

TEST(KeychainKeysTest, AccountTexts)
{
    const std::pair<Keys, const char *> cases[] = {
        {Keys::Case::apiKey, "wId"},
        {Keys::Case::userId, "userId"},
        {Keys::Case::userHash, "userHash"},
        {Keys::Case::threadId, "threadId"},
        {Keys::Case::sessionId, "sessionId"},
        {Keys::Case::lastMessageId, "lastMessageId"},
        {Keys::Case::lastMessageTimestamp, "lastMessageTimestamp"},
        {Keys::socketQuery("t-1"), "socketQuery.t-1"},
        {Keys::caption("userHash"), "caption.userHash"},
    };
    for (const auto &[key, account] : cases)
        EXPECT_EQ(key.rawValue(), QString::fromUtf8(account));
    EXPECT_EQ(Keys::allCases().size(), 7);
    EXPECT_EQ(Keys::allCases().front(), Keys(Keys::Case::apiKey));
    // The same carried text never addresses the same item in the two families.
    EXPECT_NE(Keys::socketQuery("x").rawValue(), Keys::caption("x").rawValue());
}

TEST(KeychainKeysTest, FromText)
{
    // Where a text fits several accounts, one case must win: "Id" occurs in wId, userId and
    // threadId and yields apiKey, the front of allCases(). Carried keys do not round-trip:
    // "socketQuery.t-1" comes back as a caption.
    const std::pair<QString, Keys> cases[] = {
        {"userHash", Keys::Case::userHash},
        {"USERHASH", Keys::Case::userHash},
        {"user", Keys::Case::userId},
        {"Id", Keys::Case::apiKey},
        {"wid", Keys::Case::apiKey},
        {QStringLiteral("ｕｓｅｒＨａｓｈ"), Keys::Case::userHash}, // full width
        {QStringLiteral("thréadId"), Keys::Case::threadId}, // diacritic
        {"Timestamp", Keys::Case::lastMessageTimestamp},
        {"", Keys::caption("")},
        {"socketQuery.t-1", Keys::caption("socketQuery.t-1")},
        {"Оплатить", Keys::caption("Оплатить")},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(Keys::fromRawValue(text), expected) << text.toStdString();
}

} // namespace
