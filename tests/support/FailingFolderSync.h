#pragma once

#include "persistence/FileWriter.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace mivora::test {

// While it lives, FileWriter's sync of a folder after its rename fails with
// EIO (a disk that fails then); files still sync.
class FailingFolderSync
{
public:
    FailingFolderSync() { FileWriter::useSystemCalls({.sync = &sync}); }
    ~FailingFolderSync() { FileWriter::useSystemCalls({}); }
    FailingFolderSync(const FailingFolderSync &) = delete;
    FailingFolderSync &operator=(const FailingFolderSync &) = delete;

private:
    static int sync(int fd)
    {
        struct stat info = {};
        if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
            errno = EIO;
            return -1;
        }
        return ::fsync(fd);
    }
};

} // namespace mivora::test
