#pragma once

#include <QProcess>
#include <QProcessEnvironment>

#include <sys/resource.h>

namespace mivora::test {

// Runs the current test again in a child process of this test program (that
// test alone) and reports the child's failure, with its output, as this test's
// failure. Answers whether this process is that child: the test's body then
// runs here.
//   if (!test::runsInChildProcess())
//       return;
bool runsInChildProcess();

// The environment of a child process of this test program that runs the test
// `name` (its "--gtest_filter"): every such child is marked as one.
QProcessEnvironment childEnvironment(const QString &name);

// A helper program that `process` starts (a server, a peer) is killed when this
// test program ends, however it ends: an exit that runs no destructor would
// leave it running, holding the test's output open.
void diesWithThisProcess(QProcess &process);

// While it lives, a write that would take any file of the process past `bytes`
// fails with EFBIG (SIGXFSZ is ignored), as a full disk fails it with ENOSPC.
// The limit is the whole process's: set it only in a child process (above).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_previous {};
};

} // namespace mivora::test
