#include "support/ChildProcess.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace mivora::test {

namespace {

const QString childVariable = QStringLiteral("MIVORA_CHILD_TEST");
// Whether the process has limited its files' size (a full-disk test's child).
bool fileSizeLimited = false;
// Sanitized children are slow; a hung one must still end the test.
constexpr int childTimeoutMs = 300'000;

} // namespace

bool runsInChildProcess()
{
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = QString::fromUtf8(info->test_suite_name()) + u'.' + QString::fromUtf8(info->name());
    if (qEnvironmentVariable(childVariable.toUtf8().constData()) == name)
        return true;

    QProcess child;
    child.setProcessEnvironment(childEnvironment(name));
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=") + name, QStringLiteral("--gtest_color=no")});
    if (!child.waitForFinished(childTimeoutMs)) {
        child.kill();
        child.waitForFinished();
        ADD_FAILURE() << "the child did not finish: " << child.errorString().toStdString() << "\n"
                      << child.readAll().toStdString();
        return false;
    }
    const QByteArray output = child.readAll();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        ADD_FAILURE() << "the child failed (exit code " << child.exitCode() << "):\n" << output.toStdString();
    else if (!output.contains("[  PASSED  ] 1 test"))
        ADD_FAILURE() << "the child ran no test:\n" << output.toStdString();
    return false;
}

QProcessEnvironment childEnvironment(const QString &name)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(childVariable, name);
    return environment;
}

void diesWithThisProcess(QProcess &process)
{
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // This program may have ended before the line above.
        if (::getppid() != parent)
            ::_exit(1);
    });
}

FileSizeLimit::FileSizeLimit(long long bytes)
{
    fileSizeLimited = true;
    std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &m_previous);
    rlimit limit = m_previous;
    limit.rlim_cur = rlim_t(bytes);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        ADD_FAILURE() << "the file size limit could not be set";
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &m_previous);
}

} // namespace mivora::test

#if defined(__SANITIZE_ADDRESS__)
#include <cstdlib>

// Added to the sanitizer pass's lsan.supp, read at the leak check, in a test's
// child process only, so that what such a block reaches hides nothing in any
// other test. Fontconfig loses a block when it cannot write its cache file, as
// every write past a file size limit fails. And a child draws no text, so
// fontconfig loads its configuration only as Qt's font database is destroyed
// at exit, and that parse loses a block.
extern "C" const char *__lsan_default_suppressions()
{
    const bool child = mivora::test::fileSizeLimited || std::getenv("MIVORA_CHILD_TEST");
    return child ? "leak:libfontconfig.so\n" : "";
}
#endif
