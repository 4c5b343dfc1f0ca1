#include "persistence/FileWriter.h"

#include "persistence/FileSystemError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace mivora {

namespace {

const QString writtenAction = QStringLiteral("written");

std::error_code systemError(int error)
{
    return {error, std::generic_category()};
}

} // namespace

FileWriter::FileWriter(QString path, Sync sync)
    : m_path(std::move(path))
    , m_sync(sync)
{
    static const QByteArray pattern = QByteArrayLiteral("/.XXXXXX%part");
    m_temporary = QFile::encodeName(QFileInfo(m_path).path()) + pattern;
    // Made with mode 0600; the suffix is the "%part" after the six random characters.
    m_fd = ::mkostemps(m_temporary.data(), 5, O_CLOEXEC);
    if (m_fd < 0) {
        const int error = errno;
        m_temporary.clear();
        throw FileSystemError(m_path, QStringLiteral("created"), systemError(error));
    }
}

FileWriter::~FileWriter()
{
    discard();
}

void FileWriter::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
    m_temporary.clear();
}

void FileWriter::fail(const QString &action, int error)
{
    discard();
    throw FileSystemError(m_path, action, systemError(error));
}

void FileWriter::write(QByteArrayView bytes)
{
    if (m_fd < 0)
        fail(writtenAction, EBADF);
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    // A short write is followed by one that says why it stopped (no space, too large).
    while (left > 0) {
        const ssize_t count = ::write(m_fd, data, size_t(left));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            fail(writtenAction, errno);
        }
        data += count;
        left -= count;
    }
}

void FileWriter::commit()
{
    if (m_fd < 0)
        fail(writtenAction, EBADF);
    // A file system that cannot sync (EINVAL) keeps the bytes all the same.
    if (m_sync == Sync::toDisk && ::fsync(m_fd) != 0 && errno != EINVAL)
        fail(writtenAction, errno);
    // Some file systems report a failed write-back only here. EINTR leaves the descriptor closed.
    const int closed = ::close(m_fd);
    m_fd = -1;
    if (closed != 0 && errno != EINTR)
        fail(writtenAction, errno);
    if (::rename(m_temporary.constData(), QFile::encodeName(m_path).constData()) != 0)
        fail(QStringLiteral("saved"), errno);
    m_temporary.clear();
}

void FileWriter::writeFile(const QString &path, QByteArrayView bytes, Sync sync)
{
    FileWriter writer(path, sync);
    writer.write(bytes);
    writer.commit();
}

} // namespace mivora
