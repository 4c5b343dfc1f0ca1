/*
 * Runs a Node server as a child process and reads this process's own memory figures from /proc.
 * The constructor works in a fixed order: files into the temporary folder, the process, a wait for
 * a line of JSON with the port and certificate path, then that certificate into the default TLS
 * configuration. Each early return leaves the port at 0, which callers test before using the
 * origin.
 */
#include "support/DevServerProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace mivora::bench {

namespace {

// `field` includes the colon: for "VmRSS:   5120 kB" the rest is trimmed to "5120 kB" and its
// first word gives 5120. A missing file or line gives 0.
long statusKb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

} // namespace

DevServerProcess::DevServerProcess(const QStringList &arguments, const QHash<QString, QByteArray> &files)
{
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        QFile out(m_dir.filePath(file.key()));
        if (!out.open(QIODevice::WriteOnly) || out.write(file.value()) != file.value().size())
            return;
    }
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("node"),
        QStringList {QStringLiteral(MIVORA_SOURCE_DIR "/devserver/server.js"), QStringLiteral("--port"),
            QStringLiteral("0"), QStringLiteral("--data"), m_dir.path()}
            + arguments);
    QByteArray buffer;
    const QDeadlineTimer deadline(30000);
    // The line may arrive in pieces, so output is gathered until a newline; the one 30 s deadline
    // covers all the waits together.
    while (
        m_port == 0 && !deadline.hasExpired() && m_process.waitForReadyRead(int(deadline.remainingTime()))) {
        buffer += m_process.readAllStandardOutput();
        const qsizetype newline = buffer.indexOf('\n');
        if (newline < 0)
            continue;
        const QJsonObject line = QJsonDocument::fromJson(buffer.left(newline)).object();
        m_port = quint16(line.value(QStringLiteral("port")).toInt());
        m_cert = line.value(QStringLiteral("cert")).toString();
    }
    if (m_port == 0)
        return;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromPath(m_cert));
    QSslConfiguration::setDefaultConfiguration(tls);
}

DevServerProcess::~DevServerProcess()
{
    // This runs before the members are destroyed, and `m_process` is declared after `m_dir`, so
    // the process goes before its data folder is removed.
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
}

QString DevServerProcess::origin() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_port);
}

long residentKb()
{
    return statusKb("VmRSS:");
}

long peakResidentKb()
{
    return statusKb("VmHWM:");
}

bool resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace mivora::bench
