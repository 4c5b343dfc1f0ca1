// The user's own uploaded file kept as the downloader's copy of the server's URL:
// moved whole into the folder, for each kind and any URL the server answers;
// refused where it is not the user's own regular file or the URL is not one to
// fetch; across file systems copied whole or not at all.
#include "view/chat/bubble/AttachmentDownloader.h"

#include "core/Urls.h"
#include "support/LongNames.h"
#include "support/TaskOutcome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

using namespace mivora;
using test::awaitTask;

namespace {

// Hands picked files to AttachmentDownloader::keepOwnCopy and compares the disk before and after.
// pick() writes a file with known bytes, attachmentOf() builds the uploaded attachment with the
// server's URL, and keep() runs the task and returns the copy or nothing. bytesOf() and kept()
// then show where the bytes ended up, an unopenable file reading as empty. A successful keep
// consumes the picked file, so its bytes must be read beforehand; a refused one must leave both
// the source and the downloader's folder as they were.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Kinds other than image, video and file become a contact, which carries no URL, so `url` is
// dropped for them.
AttachData attachmentOf(AttachType kind, const QUrl &url)
{
    switch (kind) {
    case AttachType::image:
        return AttachData(std::make_shared<ImageAttachment>(
            ImageAttachment::Parameters {.url = url, .filename = "harbour.jpg", .filesize = 4096, .mid = "m"}));
    case AttachType::video:
        return AttachData(std::make_shared<VideoAttachment>(
            VideoAttachment::Parameters {.url = url, .filename = "clip.mp4", .length = 4096, .mid = "m"}));
    case AttachType::file:
        return AttachData(std::make_shared<FileAttachment>(
            FileAttachment::Parameters {.url = url, .mid = "m", .filename = "Договор.pdf", .filesize = 4096}));
    default:
        return AttachData(std::make_shared<ContactAttachment>(ContactAttachment::Parameters {.name = "Анна"}));
    }
}

// Empty both when no local URL was set and for kinds other than image and video, so for a file
// attachment it says nothing about whether a copy was made.
std::optional<QUrl> localUrlOf(const AttachData &data)
{
    if (const auto image = data.as<ImageAttachment>())
        return image->localUrl;
    if (const auto video = data.as<VideoAttachment>())
        return video->localUrl;
    return std::nullopt;
}

// The downloader is declared last and so is destroyed first, while both temporary folders still
// exist.
class OwnCopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid() && picks.isValid());
        downloader.setFolder(QUrl::fromLocalFile(folder.path()));
    }

    // A picked file of `size` bytes in a subfolder of its own under `root`.
    static QString pick(const QString &root, const QString &name, qsizetype size = 4096)
    {
        // Numbers the subfolders across all tests, so one name can be picked repeatedly without
        // overwriting an earlier file.
        static int count = 0;
        const QString path = root + QStringLiteral("/%1/").arg(++count) + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        QByteArray bytes(size, '\0');
        // Gives each position a predictable value that repeats every 256 bytes. In a file of 4096
        // bytes, byte 1 is 7 + 4096 = 4103, cut to 7.
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char(i * 7 + size);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == size);
        return path;
    }
    QString pick(const QString &name, qsizetype size = 4096) { return pick(picks.path(), name, size); }

    std::optional<DownloadedFile> keep(const AttachData &uploaded, const QString &path)
    {
        // A refusal is a task that finishes without an error and holds an empty optional. The last
        // line folds that and a missing outcome into one empty result, after the check above has
        // told them apart.
        const auto outcome = awaitTask(downloader.keepOwnCopy(uploaded, QUrl::fromLocalFile(path)));
        EXPECT_TRUE(outcome.done && !outcome.error);
        return outcome.value.value_or(std::nullopt);
    }

    // Every file under the downloader's folder, relative.
    QStringList kept() const
    {
        // Walks exactly one level of subfolders, where the copies lie. Hidden and system entries
        // are listed as well, so a leftover part or a dangling link would show up.
        QStringList found;
        QDir root(folder.path());
        for (const QString &sub : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QString &name : QDir(root.filePath(sub)).entryList(QDir::Files | QDir::Hidden | QDir::System))
                found << sub + u'/' + name;
        return found;
    }

    QTemporaryDir folder;
    QTemporaryDir picks;
    AttachmentDownloader downloader;
};

} // namespace

TEST_F(OwnCopyTest, theUploadedFileBecomesTheCopyOfTheServersUrlOfEachKindWithNoFetch)
{
    struct Case
    {
        const char *name;
        AttachType kind;
        QString url;
    };
    const Case cases[] = {
        {"picture", AttachType::image, "https://files.example/files/6f32-harbour.png"},
        {"video", AttachType::video, "https://files.example/files/6f32-clip.mp4"},
        {"file", AttachType::file, "https://files.example/files/6f32-%D0%94%D0%BE%D0%B3.pdf"},
        // Whatever the server names, the copy lies in a folder of its own under ours.
        {"a path up", AttachType::image, "https://files.example/files/.."},
        {"an encoded path up", AttachType::image, "https://files.example/a/..%2F..%2F..%2Fescaped.png"},
        {"no file name", AttachType::file, "https://files.example/files/"},
        {"a backslash", AttachType::file, "https://files.example/a%5C..%5C..%5Cescaped"},
    };
    // Canonical because the temporary path may itself run through a symbolic link, and the copy's
    // folder is compared in canonical form below.
    const QString root = QFileInfo(folder.path()).canonicalFilePath();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The picked name never matches the URL's, so a copy named after the source would be
        // noticed.
        const QString picked = pick(QStringLiteral("picked.bin"));
        const QByteArray bytes = bytesOf(picked);
        const QUrl url(c.url);
        const AttachData uploaded = attachmentOf(c.kind, url);

        const std::optional<DownloadedFile> copy = keep(uploaded, picked);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->url, downloader.localFileFor(url));
        EXPECT_EQ(copy->byteCount, quint64(bytes.size()));
        EXPECT_EQ(bytesOf(copy->url.toLocalFile()), bytes);
        EXPECT_FALSE(QFileInfo::exists(picked)) << "moved, not copied";
        // Two steps up from the file, with links and dots resolved: root/sub/name gives root/sub
        // and then root. A server name that climbed out of its folder would end somewhere else.
        EXPECT_EQ(QFileInfo(QFileInfo(copy->url.toLocalFile()).canonicalPath()).absolutePath(), root);
        // Pictures and videos are drawn from it at once, their size kept.
        if (c.kind == AttachType::file) {
            EXPECT_FALSE(localUrlOf(uploaded));
        } else {
            EXPECT_EQ(drawnUrl(uploaded), copy->url);
        }

        // Asked for, the copy is what the URL gives, with no request.
        const auto served = awaitTask(downloader.downloadFile(url));
        ASSERT_TRUE(served.value);
        EXPECT_EQ(served.value->url, copy->url);
    }
    EXPECT_EQ(downloader.fetchCount(), 0);
    // One copy for each of the seven URLs, so no two of them share a place.
    EXPECT_EQ(kept().size(), qsizetype(std::size(cases)));
}

TEST_F(OwnCopyTest, nothingMovesButTheUsersOwnRegularFileToAWebUrlNotCopiedYet)
{
    const QUrl web("https://files.example/files/a-report.pdf");
    const QString outside = pick(QStringLiteral("outside.txt"));
    QString link = picks.filePath(QStringLiteral("link.pdf"));
    ASSERT_TRUE(QFile::link(outside, link));
    // Puts a file where the copy of this URL would go, which makes the URL count as already
    // copied.
    const QString already = downloader.localFileFor(QUrl("https://files.example/files/had.pdf")).toLocalFile();
    QDir().mkpath(QFileInfo(already).absolutePath());
    {
        QFile had(already);
        // 14 is the length of "fetched before". The enclosing block closes the file, so its bytes
        // are on disk before anything reads them.
        ASSERT_TRUE(had.open(QIODevice::WriteOnly) && had.write("fetched before") == 14);
    }
    struct Case
    {
        const char *name;
        AttachData uploaded;
        QString source;
    };
    // Four cases share the `web` URL, which works because a refusal leaves no copy that would make
    // the next one fail for a different reason.
    const Case cases[] = {
        {"a file URL", attachmentOf(AttachType::file, QUrl::fromLocalFile(outside)), pick("a.pdf")},
        {"an ftp URL", attachmentOf(AttachType::image, QUrl("ftp://files.example/a.png")), pick("a.png")},
        {"a URL with no host", attachmentOf(AttachType::image, QUrl("https:///a.png")), pick("a.png")},
        {"a kind with no file", attachmentOf(AttachType::contact, web), pick("a.vcf")},
        {"a link to a file", attachmentOf(AttachType::file, web), link},
        {"a folder", attachmentOf(AttachType::file, web), picks.path()},
        {"a missing file", attachmentOf(AttachType::file, web), picks.filePath("gone.pdf")},
        {"a URL copied before", attachmentOf(AttachType::file, QUrl("https://files.example/files/had.pdf")),
            pick("had.pdf")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // For the folder and the missing file this is empty before and after; for the link it is
        // the content of its target.
        const QByteArray bytes = bytesOf(c.source);
        EXPECT_FALSE(keep(c.uploaded, c.source));
        EXPECT_EQ(bytesOf(c.source), bytes) << "left where it was";
        EXPECT_FALSE(localUrlOf(c.uploaded));
    }
    EXPECT_EQ(bytesOf(already), "fetched before");
    EXPECT_EQ(kept(), QStringList {QFileInfo(QFileInfo(already).absolutePath()).fileName() + "/had.pdf"});
    // The byte check reads through the link, so it could not tell a link from a file put in its
    // place. This one can.
    EXPECT_TRUE(QFileInfo(link).isSymLink());

    // A downloader with no folder of its own keeps nothing.
    AttachmentDownloader nowhere;
    nowhere.setFolder(QUrl());
    const QString picked = pick(QStringLiteral("b.pdf"));
    EXPECT_FALSE(awaitTask(nowhere.keepOwnCopy(attachmentOf(AttachType::file, web), QUrl::fromLocalFile(picked)))
                     .value.value_or(std::nullopt));
    EXPECT_TRUE(QFileInfo::exists(picked));
}

// The picked file on another file system than the folder (shared memory's).
TEST_F(OwnCopyTest, acrossFileSystemsTheCopyIsWholeOrThereIsNone)
{
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/mivora-own-XXXXXX"));
    // A rename cannot cross file systems, so the move has to become a copy followed by a removal.
    // On a single device that path would not run, hence the skip.
    if (!elsewhere.isValid() || QStorageInfo(elsewhere.path()).device() == QStorageInfo(folder.path()).device())
        GTEST_SKIP() << "no second file system at /dev/shm";

    const QUrl whole("https://files.example/files/whole.png");
    const QString picked = pick(elsewhere.path(), QStringLiteral("whole.png"), 1024 * 1024);
    const QByteArray bytes = bytesOf(picked);
    const std::optional<DownloadedFile> copy = keep(attachmentOf(AttachType::image, whole), picked);
    ASSERT_TRUE(copy);
    EXPECT_EQ(bytesOf(copy->url.toLocalFile()), bytes);
    EXPECT_FALSE(QFileInfo::exists(picked));

    // The disk fills up halfway through: no copy at all, the picked file kept,
    // and the URL is fetched when asked for.
    const QUrl cut("https://files.example/files/cut.png");
    // Written before the limit is set, as the limit holds for every file this process writes.
    const QString second = pick(elsewhere.path(), QStringLiteral("cut.png"), 1024 * 1024);
    const QByteArray secondBytes = bytesOf(second);
    rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default this signal ends the process when a write passes the size limit. Ignored, it lets
    // the write fail with an error instead, much as on a full disk.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    // Only the soft limit is lowered, so it can be raised again. The copy breaks off after 262144
    // of its 1048576 bytes.
    limited.rlim_cur = 256 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const std::optional<DownloadedFile> none = keep(attachmentOf(AttachType::image, cut), second);
    // Restored before any check that could leave the test, and the limit before the handler, so no
    // write meets the limit with the signal active again.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(none);
    EXPECT_EQ(bytesOf(second), secondBytes);
    EXPECT_FALSE(QFileInfo::exists(downloader.localFileFor(cut).toLocalFile()));
    // The copy from the first half is still the only file.
    EXPECT_EQ(kept(), QStringList {QFileInfo(copy->url.toLocalFile()).dir().dirName() + "/whole.png"})
        << "no part left behind";
}

// A server's file name past the file system's limit still gives a kept copy,
// its name cut before the extension.
TEST_F(OwnCopyTest, aLongFileNameIsKeptShortened)
{
    for (const test::LongName &name : test::longNames()) {
        SCOPED_TRACE(name.what);
        const QString picked = pick(QStringLiteral("picked.bin"));
        const QByteArray bytes = bytesOf(picked);
        QUrl url(QStringLiteral("https://files.example/files/"));
        // Set as a decoded path, so characters such as `?` or `#` in a name stay part of it
        // instead of starting a query or fragment.
        url.setPath(url.path() + name.name);
        const std::optional<DownloadedFile> copy = keep(attachmentOf(AttachType::file, url), picked);
        ASSERT_TRUE(copy);
        // The copy's name must agree with the shared shortening function, so that both cut a name
        // at the same place.
        EXPECT_EQ(copy->url.fileName(), shortFileName(name.name));
        EXPECT_EQ(bytesOf(copy->url.toLocalFile()), bytes);
    }
}
