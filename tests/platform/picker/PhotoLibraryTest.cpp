/*
 * Checks which files a PhotoLibrary reports from a folder tree, in what order and with which
 * types. PictureFolder builds that tree in a temporary directory and sets the modification times
 * by hand, so the order of the statements in its constructor is also the newest-first order the
 * first test expects. The other tests cover roots that are missing or no folder, and the shared
 * library, led to a temporary home through environment variables. Those belong to the whole
 * process, so that test puts them back at its end.
 */
#include "platform/picker/PhotoLibrary.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <unistd.h>

using namespace mivora;

namespace {

// A picture folder of every kind of entry the scan meets, each file a minute
// older than the one before it.
class PictureFolder
{
public:
    PictureFolder()
    {
        QDir(m_root.path()).mkpath(QStringLiteral("Pictures/2024"));
        QDir(m_root.path()).mkpath(QStringLiteral("Pictures/.thumbs"));
        QDir(m_root.path()).mkpath(QStringLiteral("Elsewhere"));
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::red);
        // The base of the time stamps; stamp() takes a minute off before each use. new.jpg
        // therefore gets the base less 60 s, b.png less 120 s and clip.mp4, the fifth, less 300 s.
        // Files written within moments of each other would otherwise have no dependable order.
        m_when = QDateTime::currentDateTimeUtc();
        saveImage(image, QStringLiteral("Pictures/new.jpg"), "JPEG");
        saveImage(image, QStringLiteral("Pictures/2024/b.png"), "PNG");
        write(QStringLiteral("Pictures/anim.gif"), "GIF89a\x08\x00\x06\x00");
        write(QStringLiteral("Pictures/still.webp"), QByteArray("RIFF\x10\x00\x00\x00WEBPVP8 ", 16));
        // The length is given because the data starts with zero bytes, at which a plain C string
        // would end. The literal is in two parts because the f of ftyp is a hex digit and would
        // otherwise join the \x18 escape.
        write(QStringLiteral("Pictures/2024/clip.mp4"), QByteArray("\x00\x00\x00\x18" "ftypmp42", 12));
        write(QStringLiteral("Pictures/notes.txt"), "not a picture");
        write(QStringLiteral("Pictures/.hidden.jpg"), "hidden");
        write(QStringLiteral("Pictures/.thumbs/t.png"), "hidden folder");
        write(QStringLiteral("Pictures/locked.png"), "unreadable");
        // Taken away last: write() and stamp() both have to open the file, which an ordinary user
        // could no longer do after this.
        QFile::setPermissions(path(QStringLiteral("Pictures/locked.png")), QFileDevice::Permissions {});
        saveImage(image, QStringLiteral("Elsewhere/outside.jpg"), "JPEG");
        // out.jpg and linked lead out of the Pictures root and must not be reported, whereas
        // inside.jpg stays within it and must be.
        QFile::link(path(QStringLiteral("Elsewhere/outside.jpg")), path(QStringLiteral("Pictures/out.jpg")));
        QFile::link(path(QStringLiteral("Elsewhere")), path(QStringLiteral("Pictures/linked")));
        QFile::link(path(QStringLiteral("Pictures/new.jpg")), path(QStringLiteral("Pictures/inside.jpg")));
    }

    QString path(const QString &relative) const { return m_root.filePath(relative); }
    QString pictures() const { return path(QStringLiteral("Pictures")); }

private:
    void stamp(const QString &relative)
    {
        QFile file(path(relative));
        // ReadWrite opens the file without emptying it, and setFileTime() needs an open file.
        file.open(QIODevice::ReadWrite);
        m_when = m_when.addSecs(-60);
        file.setFileTime(m_when, QFileDevice::FileModificationTime);
    }
    void write(const QString &relative, const QByteArray &data)
    {
        QFile file(path(relative));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        // Closed before the stamp, since data still buffered would be written later and set a new
        // modification time.
        file.close();
        stamp(relative);
    }
    void saveImage(const QImage &image, const QString &relative, const char *format)
    {
        EXPECT_TRUE(image.save(path(relative), format));
        stamp(relative);
    }

    QTemporaryDir m_root;
    QDateTime m_when;
};

QStringList pathsOf(const QList<PhotoAsset> &assets)
{
    QStringList paths;
    for (const PhotoAsset &asset : assets)
        paths.append(asset.relativePath);
    return paths;
}

} // namespace

TEST(PhotoLibrary, scansPicturesAndVideosNewestFirst)
{
    const PictureFolder folder;
    const PhotoLibrary library({folder.pictures()});
    const QList<PhotoAsset> assets = library.fetchAssets().result();

    QStringList expected {QStringLiteral("Pictures/new.jpg"), QStringLiteral("Pictures/2024/b.png"),
        QStringLiteral("Pictures/anim.gif"), QStringLiteral("Pictures/still.webp"),
        QStringLiteral("Pictures/2024/clip.mp4")};
    // A link that stays inside its root is an item of its own; it has its
    // target's time and sorts before it by path.
    expected.prepend(QStringLiteral("Pictures/inside.jpg"));
    // Root reads every file; a user does not.
    if (geteuid() == 0)
        expected.append(QStringLiteral("Pictures/locked.png"));
    EXPECT_EQ(pathsOf(assets), expected);

    // Six entries for a user, seven for root; with fewer, the at() calls below would run past the
    // end. Index 0 is the link inside.jpg, so new.jpg is at 1 and clip.mp4 at 5.
    ASSERT_GE(assets.size(), 6);
    EXPECT_EQ(assets.at(1).mimeType, QStringLiteral("image/jpeg"));
    EXPECT_EQ(assets.at(1).filePath, QFileInfo(folder.path(QStringLiteral("Pictures/new.jpg"))).canonicalFilePath());
    EXPECT_EQ(assets.at(3).mimeType, QStringLiteral("image/gif"));
    EXPECT_EQ(assets.at(4).mimeType, QStringLiteral("image/webp"));
    EXPECT_TRUE(assets.at(5).isVideo());
    EXPECT_FALSE(assets.at(5).isImage());
    EXPECT_EQ(library.authorizationStatus(), PhotoAuthorizationStatus::authorized);
    EXPECT_EQ(PhotoLibrary({}, PhotoAuthorizationStatus::denied).authorizationStatus(), PhotoAuthorizationStatus::denied);
}

TEST(PhotoLibrary, missingRootsGiveNothing)
{
    const PictureFolder folder;
    EXPECT_TRUE(PhotoLibrary({folder.path(QStringLiteral("none"))}).scan().isEmpty());
    EXPECT_TRUE(PhotoLibrary({}).scan().isEmpty());
    // A root that is a file is no folder.
    EXPECT_TRUE(PhotoLibrary({folder.path(QStringLiteral("Pictures/new.jpg"))}).scan().isEmpty());
}

// The user's folders are looked up when read: a Pictures folder made after the
// library was first used is scanned.
TEST(PhotoLibrary, userFoldersMadeLaterAreFound)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    const auto library = PhotoLibrary::shared();
    EXPECT_TRUE(library->roots().isEmpty());
    EXPECT_TRUE(library->scan().isEmpty());

    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Pictures")));
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(home.filePath(QStringLiteral("Pictures/later.png"))));
    EXPECT_EQ(PhotoLibrary::shared()->roots(), QStringList {home.filePath(QStringLiteral("Pictures"))});
    const QList<PhotoAsset> assets = library->scan();
    ASSERT_EQ(assets.size(), 1);
    EXPECT_EQ(assets.at(0).relativePath, QStringLiteral("Pictures/later.png"));

    qputenv("HOME", oldHome);
    // qgetenv() gives a null array for a variable that was not set, so unset and set but empty are
    // told apart and restored as they were.
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}
