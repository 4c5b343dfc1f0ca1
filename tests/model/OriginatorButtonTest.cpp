/*
 * Pins down how Originator and ButtonInfo turn loosely formed JSON into values, and where they
 * refuse it. Tables of JSON rows cover the accepted spellings, and short loops cover the inputs
 * that must fail. Reading a button also stores its caption in the keychain, so the button tests
 * run on a fixture that swaps in a fresh in-memory backend. Equality and hashes are checked
 * together, because values that compare equal must hash alike.
 */
#include "model/ButtonInfo.h"
#include "model/Originator.h"
#include "persistence/Keychain.h"

#include "ModelTestSupport.h"

using namespace mivora;
using namespace modeltest;
using Service = OriginatorServiceType;

TEST(Originator, readsServiceLenientlyAndIsBotNeverFails)
{
    struct Row
    {
        const char *json;
        std::optional<Service> service;
        std::optional<bool> isBot;
    };
    // Service text matches without regard to case and has aliases: "ent" gives agent and
    // "superuser" gives user. For isBot only true, the exact text "true" and the number 1 count as
    // true; other text or numbers, such as "TRUE" or 2, give false, and null, a list or an object
    // gives no value.
    const Row rows[] = {
        {R"({"service":"bots"})", Service::bots, std::nullopt},
        {R"({"service":"bot"})", Service::bot, std::nullopt},
        {R"({"service":"BOT"})", Service::bot, std::nullopt},
        {R"({"service":"ent"})", Service::agent, std::nullopt},
        {R"({"service":"user"})", Service::user, std::nullopt},
        {R"({"service":"superuser"})", Service::user, std::nullopt},
        {R"({"service":null})", std::nullopt, std::nullopt},
        {R"({"isBot":true})", std::nullopt, true},
        {R"({"isBot":"true"})", std::nullopt, true},
        {R"({"isBot":1})", std::nullopt, true},
        {R"({"isBot":"TRUE"})", std::nullopt, false},
        {R"({"isBot":"yes"})", std::nullopt, false},
        {R"({"isBot":0})", std::nullopt, false},
        {R"({"isBot":2})", std::nullopt, false},
        {R"({"isBot":null,"name":"n"})", std::nullopt, std::nullopt},
        {R"({"isBot":[],"name":"n"})", std::nullopt, std::nullopt},
        {R"({"isBot":{},"name":"n"})", std::nullopt, std::nullopt},
    };
    for (const Row &row : rows) {
        const Originator originator = decode<Originator>(row.json);
        EXPECT_EQ(originator.service, row.service) << row.json;
        EXPECT_EQ(originator.isBot, row.isBot) << row.json;
    }
    EXPECT_EQ(decode<Originator>(R"({"isBot":[],"name":"n"})").name, QStringLiteral("n"));

    // Unknown service text fails, although a null service reads as absent. The returned error is
    // dropped because decodingError itself fails the test when the JSON reads.
    for (const char *json : {R"({"service":"operator"})", R"({"service":5})", R"({"name":5})", "[]"})
        decodingError<Originator>(json);
}

TEST(Originator, builtFromServiceTextAndRoundTrips)
{
    // Without an explicit flag, isBot follows from the service text: "bots" gives true, while
    // "agent" or no text gives false.
    const Originator bots = Originator::withServiceText(QStringLiteral("bots"));
    EXPECT_EQ(bots.service, Service::bots);
    EXPECT_EQ(bots.isBot, true);
    const Originator agent = Originator::withServiceText(QStringLiteral("agent"), QStringLiteral("7"));
    EXPECT_EQ(agent.service, Service::agent);
    EXPECT_EQ(agent.isBot, false);
    EXPECT_EQ(agent.id, QStringLiteral("7"));
    const Originator none = Originator::withServiceText(std::nullopt);
    EXPECT_FALSE(none.service);
    EXPECT_EQ(none.isBot, false);
    // The comparison is exact here too, so "True" with a capital counts as false.
    EXPECT_EQ(Originator::withIsBotText(Service::mivora, QStringLiteral("True")).isBot, false);
    EXPECT_EQ(Originator::withIsBotText(Service::mivora, QStringLiteral("true")).isBot, true);

    // Absent fields are left out of the output instead of being written as null.
    EXPECT_EQ(encode(Originator {Service::agent, true, std::nullopt, QStringLiteral("a1"), std::nullopt}),
        R"({"service":"agent","isBot":true,"id":"a1"})");
    for (const Service service :
        {Service::vantiro, Service::bot, Service::bots, Service::agent, Service::mivora, Service::user}) {
        const Originator written {
            service, false, QStringLiteral("av"), QStringLiteral("id"), QStringLiteral("n")};
        const Originator read = decode<Originator>(encode(written).c_str());
        EXPECT_EQ(read, written);
        EXPECT_EQ(qHash(read), qHash(written));
    }
    // The list has five entries, one fewer than the services in the loop above, so it cannot stand
    // in for that loop.
    EXPECT_EQ(allOriginatorServiceTypes().size(), 5);
}

class ButtonInfoTest : public KeychainTest
{
};

TEST_F(ButtonInfoTest, readsValueFromUrlTargetAndKindLeniently)
{
    struct Row
    {
        const char *json;
        const char *value;
        std::optional<QString> type;
    };
    // A value that is missing, null or not text gives way to urlTarget, so value 5 with urlTarget
    // "u" reads as "u". The type keeps the spelling it came with, "URL" included, and stays absent
    // when it was not given.
    const Row rows[] = {
        {R"({"type":"url","value":"v"})", "v", QStringLiteral("url")},
        {R"({"type":"URL","value":"v"})", "v", QStringLiteral("URL")},
        {R"({"type":"link","value":"v"})", "v", QStringLiteral("link")},
        {R"({"value":"v"})", "v", std::nullopt},
        {R"({"urlTarget":"u"})", "u", std::nullopt},
        {R"({"value":5,"urlTarget":"u"})", "u", std::nullopt},
        {R"({"value":null,"urlTarget":"u"})", "u", std::nullopt},
    };
    for (const Row &row : rows) {
        const ButtonInfo button = decode<ButtonInfo>(row.json);
        EXPECT_EQ(button.value, QString::fromUtf8(row.value)) << row.json;
        EXPECT_EQ(button.type ? std::optional(button.type->rawValue()) : std::nullopt, row.type) << row.json;
        // The kind writes back as it was read.
        EXPECT_EQ(encode(button).find(R"("type")") != std::string::npos, row.type.has_value());
    }
    EXPECT_EQ(
        decode<ButtonInfo>(R"({"type":"url","value":"v"})").type->kind(), ButtonInfo::RawType::Case::url);
    EXPECT_EQ(decode<ButtonInfo>(R"({"urlTarget":"u"})").urlTarget, QStringLiteral("u"));

    // A button needs text in either value or urlTarget. Once that is met, a type, caption,
    // urlTarget or conditions of the wrong JSON kind still fails the whole read.
    for (const char *json :
        {R"({"caption":"c"})", R"({"value":5})", R"({"value":"v","type":1})", R"({"value":"v","caption":1})",
            R"({"value":"v","urlTarget":1})", R"({"value":"v","conditions":"c"})"})
        decodingError<ButtonInfo>(json);
}

TEST_F(ButtonInfoTest, readingAButtonStoresItsCaptionUnderTheNamespacedValue)
{
    // Decoding is called for its side effect alone; the button it returns is not used.
    decode<ButtonInfo>(R"({"value":"m1","caption":"Menu"})");
    EXPECT_EQ(Keychain::key(Keychain::Keys::caption(QStringLiteral("m1"))), QStringLiteral("Menu"));
    ASSERT_EQ(backend->items().size(), 1);
    EXPECT_EQ(backend->items().front().account, QStringLiteral("caption.m1"));

    // A value that spells a fixed account cannot overwrite it.
    Keychain::set(QStringLiteral("hash"), Keychain::Keys::Case::userHash);
    // The caption goes under its prefixed account, as m1 became caption.m1 above, so the entry for
    // the user hash keeps its text.
    decode<ButtonInfo>(R"({"value":"userHash","caption":"evil"})");
    EXPECT_EQ(Keychain::key(Keychain::Keys::Case::userHash), QStringLiteral("hash"));

    // Compares with the count taken just before, since the keychain already holds the earlier
    // items. A button without a caption adds none.
    const qsizetype before = backend->items().size();
    decode<ButtonInfo>(R"({"value":"m2"})");
    EXPECT_EQ(backend->items().size(), before);
}

TEST_F(ButtonInfoTest, equalityIgnoresKindAndConditionsAndHashAgrees)
{
    // The two buttons share value and caption but differ in the rest: a has kind url and one
    // condition, b has no conditions and falls back to the template_ kind.
    const ButtonInfo a = ButtonInfo::withTypeText(QStringLiteral("url"), QStringLiteral("v"),
        QStringLiteral("c"), std::nullopt, QList<QString> {QStringLiteral("x")});
    const ButtonInfo b = ButtonInfo::withTypeText(std::nullopt, QStringLiteral("v"), QStringLiteral("c"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(b.type->kind(), ButtonInfo::RawType::Case::template_);
    // A caption that is given but empty is not equal to one that is left out. A missing value, in
    // contrast, becomes an empty string.
    EXPECT_NE(ButtonInfo::withType(std::nullopt, QStringLiteral("v"), QString()),
        ButtonInfo::withType(std::nullopt, QStringLiteral("v")));
    EXPECT_EQ(ButtonInfo::withType(std::nullopt, std::nullopt).value, QString());
    EXPECT_EQ(encode(a), R"({"type":"url","value":"v","caption":"c","conditions":["x"]})");
}
