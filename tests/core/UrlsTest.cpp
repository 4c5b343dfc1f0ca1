/*
 * Checks the urls:: helpers that build URLs, read and write queries, describe files and name the
 * standard folders, and the functions that turn arbitrary text into file names. URLs are mostly
 * compared in their fully encoded form, so that a missing or doubled percent escape shows. File
 * tests work in a QTemporaryDir that removes itself. The size test changes the process-wide
 * default QLocale and has to set it back for the tests that run after it.
 */
#include "core/Urls.h"

#include "Printers.h"
#include "support/ConsoleCapture.h"
#include "support/LongNames.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QNetworkRequest>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mivora;

TEST(Urls, AppendingPaths)
{
    struct Case
    {
        const char *base, *path;
        // Without a value the overload with no flag is called, and the path's own trailing slash
        // decides whether the result ends in one.
        std::optional<bool> isDirectory;
        const char *expected;
    };
    // Base and path are joined by exactly one slash, whichever of them brings it. A query on the
    // base moves behind the new path. The path is plain text, not encoded: # becomes %23 and
    // starts no fragment, and 100% becomes 100%25.
    const Case cases[] = {
        {"https://example.com/api", "threads", std::nullopt, "https://example.com/api/threads"},
        {"https://example.com/api/", "threads/", std::nullopt, "https://example.com/api/threads/"},
        {"https://example.com", "widget/v3/settings/", std::nullopt,
            "https://example.com/widget/v3/settings/"},
        {"https://example.com/api", "/upload", std::nullopt, "https://example.com/api/upload"},
        {"https://example.com/api?x=1", "a b#c", std::nullopt, "https://example.com/api/a%20b%23c?x=1"},
        {"https://example.com/api", "threads", true, "https://example.com/api/threads/"},
        {"https://example.com/api", "threads", false, "https://example.com/api/threads"},
        {"file:///tmp/cache", "file.json", false, "file:///tmp/cache/file.json"},
        {"file:///tmp/cache/", "100%", false, "file:///tmp/cache/100%25"},
    };
    for (const Case &c : cases) {
        const QUrl base(QString::fromUtf8(c.base));
        const QString path = QString::fromUtf8(c.path);
        const QUrl result = c.isDirectory ? urls::appendingPath(base, path, *c.isDirectory)
                                          : urls::appendingPath(base, path);
        EXPECT_EQ(result.toString(QUrl::FullyEncoded), QString::fromUtf8(c.expected))
            << c.base << " + " << c.path;
        // The in-place form has to give the same URL as the copying form for each row.
        QUrl inPlace = base;
        if (c.isDirectory)
            urls::appendPath(inPlace, path, *c.isDirectory);
        else
            urls::appendPath(inPlace, path);
        EXPECT_EQ(inPlace, result);
    }
}

// Outside text stays one segment.
TEST(Urls, AppendingOnePathSegment)
{
    // The query is there to show that the segment goes into the path, ahead of ?x=1.
    const QUrl base(QStringLiteral("https://example.com/threads?x=1"));
    // Unlike in appendingPath, a slash is data here and becomes %2F, so ../admin cannot step out
    // of threads. A null expectation means the segment is refused: "." and ".." cannot be escaped,
    // because an encoded dot means the same as a plain one.
    const std::pair<const char *, const char *> cases[] = {
        {"abc", "https://example.com/threads/abc?x=1"},
        {"a/b", "https://example.com/threads/a%2Fb?x=1"},
        {"../admin", "https://example.com/threads/..%2Fadmin?x=1"},
        {"a?b=c#d", "https://example.com/threads/a%3Fb%3Dc%23d?x=1"},
        {"100% ok", "https://example.com/threads/100%25%20ok?x=1"},
        {"ключ", "https://example.com/threads/%D0%BA%D0%BB%D1%8E%D1%87?x=1"},
        {".", nullptr},
        {"..", nullptr},
    };
    for (const auto &[segment, expected] : cases) {
        const std::optional<QUrl> result = urls::appendingPathSegment(base, QString::fromUtf8(segment));
        if (!expected) {
            EXPECT_FALSE(result) << segment;
            continue;
        }
        ASSERT_TRUE(result) << segment;
        EXPECT_EQ(result->toString(QUrl::FullyEncoded), QString::fromUtf8(expected)) << segment;
        // Normalizing resolves dot segments. A result it leaves unchanged has none that a later
        // reader could collapse.
        EXPECT_EQ(result->adjusted(QUrl::NormalizePathSegments), *result) << segment;
    }
    // A base that already ends in a slash gets no second one.
    EXPECT_EQ(urls::appendingPathSegment(QUrl(QStringLiteral("https://example.com/")), QStringLiteral("a")),
        QUrl(QStringLiteral("https://example.com/a")));
}

TEST(Urls, QueriesReplaceAndEncodePlus)
{
    const QUrl base(QStringLiteral("https://example.com/sessions?old=1"));
    // The values hold the characters that would break a query: & and = would split an item, #
    // would end the query, and a bare + is read as a space by many servers. An item without a
    // value is written as its name alone, with no equals sign.
    const QList<QueryItem> items = {
        {QStringLiteral("userHash"), QStringLiteral("a+b/c=d&e")},
        {QStringLiteral("q"), QStringLiteral("x y#z%")},
        {QStringLiteral("ru"), QStringLiteral("привет")},
        {QStringLiteral("flag"), std::nullopt},
    };
    // Despite its name this replaces the query, and the items keep the order they are given in.
    const auto url = urls::appendingQuery(base, items);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->toString(QUrl::FullyEncoded),
        u"https://example.com/sessions?userHash=a%2Bb/"
        u"c%3Dd%26e&q=x%20y%23z%25&ru=%D0%BF%D1%80%D0%B8%D0%B2%D0%B5%D1%82&flag");
    // Reads back as given; the old query is gone.
    EXPECT_EQ(urls::queryItems(*url), items);

    QUrl empty = base;
    // An empty list still leaves a question mark: the query is there but empty. It reads back as
    // an empty list, while a URL with no query at all reads as nullopt.
    urls::appendQuery(empty, {});
    EXPECT_EQ(empty.toString(QUrl::FullyEncoded), u"https://example.com/sessions?");
    EXPECT_EQ(urls::queryItems(empty), QList<QueryItem>());
    EXPECT_EQ(urls::queryItems(QUrl(QStringLiteral("https://example.com/"))), std::nullopt);

    // The unclosed bracket makes the URL invalid. The next line makes sure of that, as the checks
    // after it would mean little with a valid one.
    QUrl invalid(QStringLiteral("http://[::1"));
    ASSERT_FALSE(invalid.isValid());
    EXPECT_EQ(urls::appendingQuery(invalid, items), std::nullopt);
    // The in-place form has no result to report failure with, so it leaves the URL without a
    // query.
    urls::appendQuery(invalid, items);
    EXPECT_FALSE(invalid.hasQuery());

    QUrl components(QStringLiteral("https://example.com/"));
    // This form writes the items in name order: b is given first, but a comes out first.
    urls::setQueryItems(components,
        {{QStringLiteral("b"), QStringLiteral("2")}, {QStringLiteral("a"), QStringLiteral("1+1")}});
    EXPECT_EQ(components.toString(QUrl::FullyEncoded), u"https://example.com/?a=1%2B1&b=2");
}

TEST(Urls, RequestQueryItems)
{
    QNetworkRequest noUrl;
    EXPECT_EQ(urls::queryItems(noUrl), std::nullopt);
    // A request without a URL stays as it is; the items do not turn into a URL made of a query
    // alone.
    urls::setQueryItems(noUrl, QList<QueryItem> {{QStringLiteral("a"), QStringLiteral("1")}});
    EXPECT_TRUE(noUrl.url().isEmpty());

    QNetworkRequest request(QUrl(QStringLiteral("https://example.com/threads")));
    EXPECT_EQ(urls::queryItems(request), std::nullopt);
    urls::setQueryItems(request, QList<QueryItem> {{QStringLiteral("wId"), QStringLiteral("k+1")}});
    EXPECT_EQ(request.url().toString(QUrl::FullyEncoded), u"https://example.com/threads?wId=k%2B1");
    EXPECT_EQ(urls::queryItems(request), (QList<QueryItem> {{QStringLiteral("wId"), QStringLiteral("k+1")}}));
    // nullopt removes the query together with its question mark, unlike an empty list in
    // appendQuery.
    urls::setQueryItems(request, std::nullopt);
    EXPECT_EQ(request.url().toString(QUrl::FullyEncoded), u"https://example.com/threads");
}

TEST(Urls, FileAttributesAndSizes)
{
    test::ConsoleCapture console;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString emptyPath = dir.filePath(QStringLiteral("empty.txt"));
    const QString dataPath = dir.filePath(QStringLiteral("data.bin"));
    {
        // Both files close at the end of this block, which writes out buffered bytes. Left open,
        // the size read below could be too small.
        QFile empty(emptyPath);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        QFile data(dataPath);
        ASSERT_TRUE(data.open(QIODevice::WriteOnly));
        data.write(QByteArray(1234567, 'x'));
    }
    // Size texts take their decimal separator from the default locale, so it is fixed before any
    // text is compared.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(urls::fileSize(QUrl::fromLocalFile(dataPath)), 1234567u);
    EXPECT_EQ(urls::fileSizeString(QUrl::fromLocalFile(dataPath)), QStringLiteral("1.2 MB"));
    EXPECT_EQ(urls::fileSizeString(QUrl::fromLocalFile(emptyPath)), QStringLiteral("Zero KB"));
    const auto attributes = urls::attributes(QUrl::fromLocalFile(dataPath));
    ASSERT_TRUE(attributes);
    EXPECT_FALSE(attributes->isDirectory);
    // Some file systems keep no creation time, so a missing one is no failure. A minute of slack
    // covers slow runs.
    if (const auto created = urls::creationDate(QUrl::fromLocalFile(dataPath))) {
        EXPECT_LE(std::abs(created->secsTo(QDateTime::currentDateTime())), 60);
    }

    // A missing file: nothing, one line that does not name the file.
    console.take();
    // The name is chosen to be recognizable: the exact comparison below fails if any part of it
    // reaches the log.
    EXPECT_EQ(
        urls::fileSizeString(QUrl::fromLocalFile(dir.filePath(QStringLiteral("secret-name")))), std::nullopt);
    const std::string printed = console.take();
    EXPECT_EQ(printed, "FileAttribute error: The file doesn’t exist.\n");

    // Units are steps of 1000, not 1024, and halves round up: 1499 is 1 KB and 1500 is 2 KB. KB
    // has no decimals, MB at most one, GB two, and trailing zeros are dropped. Rounding can move a
    // value to the next unit: 999500 would be 1000 KB and so reads 1 MB.
    const std::pair<quint64, const char *> sizes[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999499, "999 KB"},
        {999500, "1 MB"},
        {2000000, "2 MB"},
        {12345678, "12.3 MB"},
        {3450000000, "3.45 GB"},
        {5000000000000, "5 TB"},
    };
    for (const auto &[bytes, text] : sizes)
        EXPECT_EQ(urls::byteCountString(bytes), QString::fromUtf8(text)) << bytes;
    // Only the separator follows the locale; the unit is not translated.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(urls::byteCountString(12345678), u"12,3 MB");
    QLocale::setDefault(QLocale::system());
}

TEST(Urls, StandardFolders)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // QUrl equality counts the trailing slash, so these comparisons also check that each folder is
    // given as a directory.
    EXPECT_EQ(urls::applicationSupport(), QUrl::fromLocalFile(data + u'/'));
    EXPECT_EQ(urls::documents(), QUrl::fromLocalFile(data + QStringLiteral("/Documents/")));
    EXPECT_EQ(urls::caches(), QUrl::fromLocalFile(cache + u'/'));
    EXPECT_EQ(urls::temporary(), QUrl::fromLocalFile(cache + QStringLiteral("/tmp/")));
    EXPECT_EQ(urls::home(), QUrl::fromLocalFile(QDir::homePath() + u'/'));
    EXPECT_EQ(urls::currentDirectory(), QUrl::fromLocalFile(QDir::currentPath() + u'/'));
    // Documents lie in the application's own data folder, not in the user's Documents folder.
    EXPECT_NE(urls::documents().toLocalFile(),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u'/');
    for (const QUrl &url : {urls::applicationSupport(), urls::caches(), urls::documents(), urls::library(),
             urls::temporary(), urls::home()}) {
        EXPECT_TRUE(url.isLocalFile());
        EXPECT_TRUE(url.path().endsWith(u'/'));
    }
}

TEST(SafeFileName, OneSafeDistinctComponent)
{
    // Slashes, backslashes, control characters and the percent sign become % and two hex digits;
    // other letters and emoji stay readable. Dots are escaped only when the whole name is "." or
    // "..", so "..." is kept. The empty text becomes a lone %, which no other text can give
    // because a real percent sign becomes %25.
    const std::pair<const char *, const char *> cases[] = {
        {"thread-42.json", "thread-42.json"},
        {"", "%"},
        {".", "%2E"},
        {"..", "%2E%2E"},
        {"...", "..."},
        {"../../etc/passwd", "..%2F..%2Fetc%2Fpasswd"},
        {"a\\b", "a%5Cb"},
        {"100%", "100%25"},
        {"%2F", "%252F"},
        {"line\nbreak\t", "line%0Abreak%09"},
        {"привет 😀", "привет 😀"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(safeFileName(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
    // Built from a QChar because a C string in the table would end at the zero.
    EXPECT_EQ(safeFileName(QString(QChar(0)) + u'x'), u"%00x");

    // Distinct texts, distinct names; every name is one component.
    const QStringList texts = {QStringLiteral("a/b"), QStringLiteral("a%2Fb"), QStringLiteral("a%b"),
        QStringLiteral("."), QStringLiteral("%2E"), QStringLiteral(""), QStringLiteral("%"),
        QStringLiteral(".."), QStringLiteral("a\\b")};
    // The texts are picked to collide if escaping were incomplete: "a/b" gives a%2Fb, so "a%2Fb"
    // itself must give a%252Fb. A set drops duplicates, so equal sizes prove that the names
    // differ.
    QSet<QString> names;
    for (const QString &text : texts) {
        const QString name = safeFileName(text);
        EXPECT_FALSE(name.contains(u'/'));
        EXPECT_FALSE(name.contains(QChar(0)));
        EXPECT_NE(name, u".");
        EXPECT_NE(name, u"..");
        EXPECT_FALSE(name.isEmpty());
        names.insert(name);
    }
    EXPECT_EQ(names.size(), texts.size());
    QTemporaryDir dir;
    // absolutePath() is the folder that holds the file. With the raw "../x" it would be the parent
    // of dir.
    EXPECT_EQ(QFileInfo(QDir(dir.path()).filePath(safeFileName(u"../x"))).absolutePath(),
        QDir(dir.path()).absolutePath());
}

// A name past 255 bytes is cut between characters before its extension, which
// stays; the file system then takes it.
TEST(ShortFileName, CutsBetweenCharactersKeepingTheExtension)
{
    const QString cyrillic(200, u'я');
    // Paired by index with test::longNames(), so both lists must keep the same order. The limit
    // counts UTF-8 bytes, two for each Cyrillic letter: 251 letters a and ".txt" fill all 255. The
    // last row is 119 × 2 = 238 bytes plus 17 for its extension, again 255.
    const QString expected[] = {
        // Within the limit: as given.
        cyrillic.left(108) + QString(17, u'a') + QStringLiteral(".pdf"),
        // 125 two-byte characters and ".pdf": 254 bytes, no room for one more.
        cyrillic.left(125) + QStringLiteral(".pdf"),
        QString(250, u'a') + QStringLiteral(".txt"),
        QString(251, u'a') + QStringLiteral(".txt"),
        QString(251, u'a') + QStringLiteral(".txt"),
        // The emoji would pass the limit: it goes whole.
        QString(249, u'a') + QStringLiteral(".png"),
        // A tail of more than 16 characters is no extension.
        cyrillic.left(127),
        cyrillic.left(119) + QStringLiteral(".документ"),
    };
    const QList<test::LongName> names = test::longNames();
    // Has to stop the test here, or the loop could read past the end of expected.
    ASSERT_EQ(names.size(), std::size(expected));
    QTemporaryDir dir;
    for (qsizetype i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].what);
        const QString name = shortFileName(names[i].name);
        EXPECT_EQ(name, expected[i]);
        EXPECT_LE(name.toUtf8().size(), fileNameLimit);
        // Fails if a cut falls between the two halves of a surrogate pair.
        EXPECT_TRUE(name.isValidUtf16());
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << file.errorString().toStdString();
    }
    // The a takes one byte and the emoji four. A limit of 4 drops the emoji whole, and 5 just fits
    // it. In the last case the second letter would need a fourth byte.
    EXPECT_EQ(cutToUtf8Bytes(u"a\U0001F600b", 4), u"a");
    EXPECT_EQ(cutToUtf8Bytes(u"a\U0001F600b", 5), QStringLiteral("a\U0001F600"));
    EXPECT_EQ(cutToUtf8Bytes(u"яя", 3), u"я");
}
