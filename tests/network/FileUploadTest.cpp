// The upload's body bytes, its boundary and its private folder, without a server.
#include "network/FileUploadService.h"
#include "network/PrivateFolder.h"
#include "persistence/FileSystemError.h"
#include "support/TaskOutcome.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

using namespace mivora;
using namespace mivora::test;

namespace {

// Reads the mode without following a link, so a link put in place of a folder would show its own
// mode and not its target's.
std::filesystem::perms modeOf(const QString &path)
{
    return std::filesystem::symlink_status(path.toStdString()).permissions();
}

} // namespace

// The file name stands in quotes in a header line, so whatever could end the quotes or the line
// must be escaped: a quote becomes %22, and CR LF becomes %0D%0A. Letters outside ASCII are
// escaped byte by byte from UTF-8.
TEST(FileUploadTest, bodyBytesAroundTheFile)
{
    const QString boundary = QStringLiteral("Boundary-00000000-0000-0000-0000-000000000000");
    const QByteArray head = "--" + boundary.toUtf8()
        + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"%1\"\r\n"
          "Content-Type: application/octet-stream\r\n\r\n";
    const struct
    {
        QString name;
        const char *sent;
    } names[] = {
        {QStringLiteral("photo-1.final.PNG"), "photo-1.final.PNG"},
        {QStringLiteral("my \"best\" file.txt"), "my%20%22best%22%20file.txt"},
        {QStringLiteral("отчёт.pdf"), "%D0%BE%D1%82%D1%87%D1%91%D1%82.pdf"},
        {QStringLiteral("a\"\r\nContent-Type: text/html\r\n\r\nx"),
            "a%22%0D%0AContent-Type:%20text/html%0D%0A%0D%0Ax"},
        {QStringLiteral("~!$&'()*+,;=:@/?#%"), "~!$&'()*+,;=:@/?%23%25"},
        {QString(), ""},
    };
    // The expected head is filled by a single arg() call on purpose: the escaped names contain
    // sequences such as %22, which a further arg() would take for place markers.
    for (const auto &n : names) {
        EXPECT_EQ(FileUploadService::bodyHead(boundary, n.name), QString::fromUtf8(head).arg(n.sent).toUtf8())
            << n.sent;
    }
    // An empty file still has its closing line after the CR LF of its content.
    EXPECT_EQ(
        FileUploadService::bodyHead(boundary, "e") + QByteArray() + FileUploadService::bodyTail(boundary),
        QString::fromUtf8(head).arg("e").toUtf8() + "\r\n--" + boundary.toUtf8() + "--\r\n");

    // The boundary is "Boundary-" and an upper-case UUID without braces, and a second call must
    // give another one.
    const QString first = FileUploadService::makeBoundary();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Boundary-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"))
                    .match(first)
                    .hasMatch())
        << first.toStdString();
    EXPECT_NE(FileUploadService::makeBoundary(), first);
    EXPECT_TRUE(FileUploadService::uploadURL().toString().endsWith(QStringLiteral("/upload")));
}

// The type lookup throws for "zzz". The exception must arrive as the task's own error, with its
// type kept, and the temporary folder must list the same files as before.
TEST(FileUploadTest, unknownTypeStopsBeforeAnyWork)
{
    const QStringList before = QDir(FileUploadService::temporaryFolder()).entryList(QDir::Files);
    const auto outcome = awaitTask(FileUploadService::upload("bytes", "x.zzz", "zzz",
        [](const QString &extension) -> QString { throw std::invalid_argument(extension.toStdString()); }));
    ASSERT_TRUE(outcome.done);
    EXPECT_TRUE(errorOf<std::invalid_argument>(outcome));
    EXPECT_EQ(QDir(FileUploadService::temporaryFolder()).entryList(QDir::Files), before);
}

// The path's missing parents, a and b, are created along the way.
TEST(PrivateFolderTest, onlyThisUsersRealFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString nested = root.filePath(QStringLiteral("a/b/private"));
    makePrivateFolder(nested);
    EXPECT_EQ(modeOf(nested), std::filesystem::perms::owner_all);

    // An existing folder is narrowed to 0700.
    const QString open = root.filePath(QStringLiteral("open"));
    // The folder starts out readable and enterable by others, so the 0700 found afterwards is the
    // work of the call.
    ASSERT_TRUE(QDir().mkdir(open));
    ASSERT_TRUE(QFile::setPermissions(
        open, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    makePrivateFolder(open);
    EXPECT_EQ(modeOf(open), std::filesystem::perms::owner_all);

    // A link in its place is refused, and its target left as it was.
    const QString link = root.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(open, link));
    EXPECT_THROW(makePrivateFolder(link), FileSystemError);
    // An ordinary file at the path is refused as well; opening it for writing is what creates it.
    const QString file = root.filePath(QStringLiteral("file"));
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_THROW(makePrivateFolder(file), FileSystemError);
}
