/*
 * Checks how text, images and URLs become item providers for sharing, and who owns the files
 * behind them. Text and images are written to new files in one private folder, and such a file
 * lives as long as the last copy of its provider; a URL provider points at a file it neither
 * writes nor deletes. The tests share that real folder, so they compare listings before and after,
 * and put back what they move or leave there.
 */
#include "media/Shareable.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace mivora;

static_assert(Shareable<QImage>);
static_assert(Shareable<QUrl>);
static_assert(Shareable<QQuickItem *>);
// Text names its extension otherwise and must not pass for a URL.
static_assert(!Shareable<QString>);
// Taking the size forces the template to be instantiated for a list of images; compiling is the
// actual check.
static_assert(sizeof(ActivityItem<QList<QImage>>) > 0);

namespace {

// A missing provider gives an empty path, so a check on it fails without a null dereference.
QString pathOf(const std::shared_ptr<ItemProvider> &provider)
{
    return provider ? provider->fileUrl().toLocalFile() : QString();
}

// An unreadable file and an empty one both give empty bytes, so a test for emptiness has to check
// existence separately.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The mask keeps the permission, setuid, setgid and sticky bits and drops the file type. A failed
// stat gives -1, which no expected mode equals.
int modeOf(const QString &path)
{
    struct stat status
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

// The listing is sorted by name and leaves out hidden files, so two snapshots can be compared
// directly.
QStringList filesInFolder()
{
    return QDir(shareable::folderPath()).entryList(QDir::Files);
}

} // namespace

TEST(Shareable, textIsWrittenToANewPrivateFileOnEachRead)
{
    EXPECT_EQ(shareable::pathExtensionTXT(QStringLiteral("anything")), QStringLiteral("txt"));
    const QString text = QStringLiteral("Привет, мир");
    auto first = shareable::itemProvider(text);
    auto second = shareable::itemProvider(text);
    ASSERT_TRUE(first && second);
    EXPECT_NE(pathOf(first), pathOf(second));
    for (const auto &provider : {first, second}) {
        const QFileInfo info(pathOf(provider));
        EXPECT_EQ(info.absolutePath(), shareable::folderPath());
        EXPECT_EQ(info.suffix(), QStringLiteral("txt"));
        EXPECT_EQ(provider->suggestedName(), info.completeBaseName());
        // 32 hex digits and 4 hyphens make 36; QUuid's default text form, with braces, would have
        // 38.
        EXPECT_EQ(info.completeBaseName().size(), 36); // a UUID
        EXPECT_EQ(contentsOf(info.filePath()), text.toUtf8());
        EXPECT_EQ(modeOf(info.filePath()), 0600);
        EXPECT_EQ(provider->registeredTypeIdentifiers(), QStringList {QStringLiteral("public.plain-text")});
    }
    EXPECT_EQ(modeOf(shareable::folderPath()), 0700);
    EXPECT_EQ(modeOf(QFileInfo(shareable::folderPath()).absolutePath()), 0700);
}

TEST(Shareable, emptyTextMakesAnEmptyFile)
{
    // A null QString still counts as text and gets a file, unlike a null image, which gets no
    // provider.
    auto provider = shareable::itemProvider(QString());
    ASSERT_TRUE(provider);
    EXPECT_TRUE(QFile::exists(pathOf(provider)));
    EXPECT_EQ(QFileInfo(pathOf(provider)).size(), 0);
}

TEST(Shareable, aTextThatCannotBeWrittenGivesNoProvider)
{
    // The provider is a temporary and takes its file with it at the end of the statement, but the
    // folder stays, so the rename below has something to move.
    ASSERT_TRUE(shareable::itemProvider(QStringLiteral("make the folder")));
    const QString folder = shareable::folderPath();
    const QString aside = folder + QStringLiteral(".aside");
    ASSERT_TRUE(QDir().rename(folder, aside));
    {
        // A plain file where the folder belongs.
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    // An EXPECT here lets the two steps below restore the shared folder even when this check
    // fails.
    EXPECT_FALSE(shareable::itemProvider(QStringLiteral("lost")));
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(aside, folder));
}

TEST(Shareable, anImageIsAlwaysJpeg)
{
    // The sides differ, so a swapped width and height would show in the size check. The trip
    // through PNG gives an image read from PNG data, which must still come out as JPEG.
    QImage source(8, 6, QImage::Format_ARGB32);
    source.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(source.save(&buffer, "PNG"));
    const QImage fromPng = QImage::fromData(png, "PNG");
    ASSERT_FALSE(fromPng.isNull());

    EXPECT_EQ(shareable::pathExtension(fromPng), QStringLiteral("jpg"));
    auto provider = shareable::itemProvider(fromPng);
    ASSERT_TRUE(provider);
    EXPECT_EQ(QFileInfo(pathOf(provider)).suffix(), QStringLiteral("jpg"));
    EXPECT_EQ(modeOf(pathOf(provider)), 0600);
    const QByteArray bytes = contentsOf(pathOf(provider));
    // JPEG data starts with the bytes FF D8 FF.
    EXPECT_TRUE(bytes.startsWith("\xFF\xD8\xFF")) << bytes.left(8).toHex().toStdString();
    EXPECT_EQ(QImage::fromData(bytes).size(), QSize(8, 6));
    EXPECT_TRUE(provider->hasItemConformingTo(QStringLiteral("public.image")));

    // An image that cannot be encoded gives none.
    const QStringList before = filesInFolder();
    EXPECT_FALSE(shareable::itemProvider(QImage()));
    EXPECT_EQ(filesInFolder(), before);
}

TEST(Shareable, aUrlProviderWritesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF");
    }
    const QUrl url = QUrl::fromLocalFile(path);
    const QStringList before = filesInFolder();
    EXPECT_EQ(shareable::pathExtension(url), QStringLiteral("pdf"));
    auto provider = shareable::itemProvider(url);
    ASSERT_TRUE(provider);
    EXPECT_EQ(provider->fileUrl(), url);
    // Existence is not checked: a local URL without a file still gets a provider, while a web URL
    // gets none.
    const QUrl missing = QUrl::fromLocalFile(dir.filePath(QStringLiteral("nothing.here")));
    EXPECT_TRUE(shareable::itemProvider(missing));
    EXPECT_FALSE(shareable::itemProvider(QUrl(QStringLiteral("https://example.com/a.png"))));
    provider.reset();
    EXPECT_TRUE(QFile::exists(path)); // somebody else's file stays
    EXPECT_FALSE(QFile::exists(missing.toLocalFile()));
    EXPECT_EQ(filesInFolder(), before);
}

TEST(Shareable, releasingTheLastCopyDeletesTheFile)
{
    auto provider = shareable::itemProvider(QStringLiteral("short-lived"));
    ASSERT_TRUE(provider);
    const QString path = pathOf(provider);
    // The copy shares ownership, so the first reset leaves one owner and the file must remain
    // until the second.
    auto copy = provider;
    provider.reset();
    EXPECT_TRUE(QFile::exists(path));
    copy.reset();
    EXPECT_FALSE(QFile::exists(path));
}

TEST(Shareable, thePurgeRemovesOnlyFilesOlderThanTheCutoff)
{
    ASSERT_TRUE(shareable::itemProvider(QStringLiteral("make the folder")));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Makes a file that no provider owns, with its modification time set back. QFile needs the
    // file open to set its time, and nothing is written that could move the time forward again.
    const auto leftover = [&](const QString &name, qint64 ageSeconds) {
        const QString path = shareable::folderPath() + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.setFileTime(now.addSecs(-ageSeconds), QFileDevice::FileModificationTime));
        return path;
    };
    const QString old = leftover(QStringLiteral("old.jpg"), 2 * 24 * 3600);
    const QString young = leftover(QStringLiteral("young.jpg"), 3600);
    // The cutoff is one day back: the file aged 48 hours goes, the one aged an hour stays.
    shareable::purgeLeftovers(now.addDays(-1));
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_TRUE(QFile::exists(young));
    // No provider owns this file, so it is removed by hand to keep it out of the shared folder.
    QFile::remove(young);
}
