#include "network/BaseURL.h"

using namespace mivora;

TEST(BaseURLTest, basesOfURLTexts)
{
    struct Case
    {
        const char *input;
        const char *rest;
        const char *webSocket;
    } cases[] = {
        {"https://chat.example.test", "https://chat.example.test/", "wss://chat.example.test/chat/"},
        {"http://chat.example.test:8080/api/", "https://chat.example.test:8080/api/",
            "wss://chat.example.test:8080/api/chat/"},
        {"wss://chat.example.test/", "https://chat.example.test/", "wss://chat.example.test/chat/"},
        {"ws://127.0.0.1:3000", "https://127.0.0.1:3000/", "wss://127.0.0.1:3000/chat/"},
        // One prefix only: a later "http:" stays.
        {"https:http://h.test", "https://http://h.test/", "wss://http://h.test/chat/"},
        // A scheme in capitals matches no prefix and stays in the host part.
        {"HTTPS://h.test/", "https://HTTPS://h.test/", "wss://HTTPS://h.test/chat/"},
        // Inner slashes stay, outer ones go.
        {"https:///h.test/a/b///", "https://h.test/a/b/", "wss://h.test/a/b/chat/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        const std::optional<BaseURL> base = BaseURL::fromString(QLatin1String(c.input));
        ASSERT_TRUE(base);
        EXPECT_EQ(base->description(), QLatin1String(c.rest));
        EXPECT_EQ(base->restAPIBaseURL(), QUrl(QLatin1String(c.rest)));
        EXPECT_EQ(base->webSocketBaseURL(), QUrl(QLatin1String(c.webSocket)));
    }
    // The same from a URL value.
    EXPECT_EQ(BaseURL::fromUrl(QUrl(QStringLiteral("https://a.test/")))->description(),
        QStringLiteral("https://a.test/"));
    // A host part that makes no URL gives no base.
    EXPECT_FALSE(BaseURL::fromString(QStringLiteral("https://bad host")));
}

TEST(BaseURLTest, serviceSetting)
{
    const BaseURL builtIn = *BaseURL::fromString(BaseURL::builtInServiceURL());
    EXPECT_TRUE(BaseURL::builtInServiceURL().startsWith(QLatin1String("https://")));
    EXPECT_EQ(BaseURL::fromServiceSetting(std::nullopt), builtIn);
    EXPECT_EQ(BaseURL::fromServiceSetting(QString()), builtIn);
    EXPECT_EQ(BaseURL::fromServiceSetting(QStringLiteral("https://bad host")), builtIn);
    EXPECT_EQ(BaseURL::fromServiceSetting(QStringLiteral("https://127.0.0.1:4443")).description(),
        QStringLiteral("https://127.0.0.1:4443/"));
    // Read once: the same object every time.
    EXPECT_EQ(&BaseURL::default_(), &BaseURL::default_());
}
