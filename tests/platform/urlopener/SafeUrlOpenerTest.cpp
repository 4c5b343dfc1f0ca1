#include "platform/urlopener/SafeUrlOpener.h"
#include "support/RecordingOpener.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

using namespace mivora;
using test::RecordingOpener;

namespace {

// Collects the lines logged on "mivora.urlopener" while it lives.
class UrlOpenerLog
{
public:
    UrlOpenerLog() { m_previous = qInstallMessageHandler(&UrlOpenerLog::handle); }
    ~UrlOpenerLog() { qInstallMessageHandler(m_previous); }
    static QStringList &lines()
    {
        static QStringList collected;
        return collected;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        if (context.category && qstrcmp(context.category, "mivora.urlopener") == 0)
            lines().append(message);
    }
    QtMessageHandler m_previous;
};

} // namespace

TEST(SafeUrlOpener, opensOnlyTheAllowedSchemes)
{
    struct Case
    {
        const char *url;
        bool opened;
    };
    const Case cases[] = {
        {"http://example.com/a?b=c", true},
        {"HTTP://example.com", true},
        {"https://example.com", true},
        {"HtTpS://example.com/path", true},
        {"mailto:support@example.com", true},
        {"MAILTO:support@example.com", true},
        {"tel:+7 916 123-45-67", true},
        {"TEL:+79161234567", true},
        {"comgooglemaps://?q=55.75,37.62&zoom=14", true},
        {"yandexmaps://maps.yandex.ru/?pt=37.62,55.75&z=14", true},
        {"dgis://2gis.ru/routeSearch/rsType/car/to/(37.62,55.75)", true},
        {"http://maps.apple.com/?ll=55.75,37.62&q=55.75,37.62", true},
        {"ComGoogleMaps://?q=1,2", true},
        {"javascript:alert(1)", false},
        {"JavaScript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"data:text/html,<script>alert(1)</script>", false},
        {"", false},
        {"relative/path", false},
        {"//example.com/no-scheme", false},
        {"ftp://example.com", false},
        {"intent://example.com", false},
    };
    for (const Case &c : cases) {
        RecordingOpener opener;
        const QUrl url(QString::fromUtf8(c.url));
        EXPECT_EQ(SafeUrlOpener::shared().open(url), c.opened) << c.url;
        EXPECT_EQ(SafeUrlOpener::isAllowed(url), c.opened) << c.url;
        if (c.opened) {
            ASSERT_EQ(opener.recorder->opened.size(), 1) << c.url;
            EXPECT_EQ(opener.recorder->opened.first(), url) << c.url;
        } else {
            EXPECT_TRUE(opener.recorder->opened.isEmpty()) << c.url;
        }
    }
}

TEST(SafeUrlOpener, aBackendThatCannotOpenIsReported)
{
    RecordingOpener opener;
    opener.recorder->answer = false;
    EXPECT_FALSE(SafeUrlOpener::shared().open(QUrl(QStringLiteral("https://example.com"))));
    EXPECT_EQ(opener.recorder->opened.size(), 1);
}

TEST(SafeUrlOpener, aRefusedUrlIsLoggedWithSchemeAndHostOnly)
{
    RecordingOpener opener;
    UrlOpenerLog log;
    UrlOpenerLog::lines().clear();
    EXPECT_FALSE(SafeUrlOpener::shared().open(
        QUrl(QStringLiteral("ftp://user:password@files.example.com/private/doc?token=s3cret#part"))));
    ASSERT_EQ(UrlOpenerLog::lines().size(), 1);
    const QString line = UrlOpenerLog::lines().first();
    EXPECT_TRUE(line.contains(QStringLiteral("ftp"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("files.example.com"))) << line.toStdString();
    for (const char *secret : {"s3cret", "token", "password", "user", "private", "part"})
        EXPECT_FALSE(line.contains(QLatin1String(secret))) << secret << ": " << line.toStdString();
}
