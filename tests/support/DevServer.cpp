/*
 * Runs the chat server under node as a child process and lets tests steer it and read what it saw.
 * Starting picks a port, launches the process and reads its standard output until a JSON line
 * announces the ports and the certificate; the URLs are built from those values, so they are of
 * use only after a successful start. The server's log is a file in the temporary folder, read
 * afresh on each query. The fixture at the end shares one server within a test suite and asks for
 * the same port in the next.
 */
#include "support/DevServer.h"

#include "network/NetworkService.h"
#include "support/ChildProcess.h"
#include "support/Wait.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>

#include <algorithm>
#include <csignal>

namespace mivora::test {

DevServer::DevServer() = default;

DevServer::~DevServer()
{
    stop();
}

namespace {

// A free loopback port below the range the system hands out for listen(0) and
// for outgoing connections: no other server of the tests (this process's or
// one run beside it) is given it while this one is down between a stop and a
// restart on the same port, and no client lands on it by chance. 0 when there
// is no such room.
quint16 portOutsideEphemeralRange()
{
    int low = 32768;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const int read = range.readAll().simplified().split(' ').value(0).toInt(&ok);
        if (ok)
            low = read;
    }
    // With a lower end of 32768 the candidates are 16384 to 32767, since bounded() excludes its
    // upper bound. With a lower end of 2000 only 1024 to 1999 remain, fewer than 1000 ports, and
    // the answer is 0. Ports below 1024 are left out, as binding them usually takes privileges.
    const int first = std::max(1024, low - 16384);
    if (low - first < 1000)
        return 0;
    for (int attempt = 0; attempt < 50; ++attempt) {
        const auto port = quint16(first + QRandomGenerator::global()->bounded(low - first));
        // The probe closes at the end of each pass, which leaves the port free for the server to
        // bind.
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
    return 0;
}

} // namespace

bool DevServer::start(quint16 port)
{
    if (isRunning())
        return true;
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    // A given port is tried once, with no fallback to another: the caller decides what to do when
    // it fails.
    if (port != 0)
        return launch(port);
    // A port taken between the probe and the server's own bind: another one.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (launch(portOutsideEphemeralRange()))
            return true;
    }
    return false;
}

bool DevServer::launch(quint16 port)
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Must come before start(): the modifier it sets runs in the child between fork and exec.
    diesWithThisProcess(*m_process);
    const QString script = QStringLiteral(MIVORA_SOURCE_DIR "/devserver/server.js");
    m_process->start(QStringLiteral("node"),
        QStringList {script, QStringLiteral("--port"), QString::number(port), QStringLiteral("--data"),
            m_dir.path(), QStringLiteral("--log"), m_dir.filePath(QStringLiteral("log.jsonl"))}
            + m_extraArguments);
    if (!m_process->waitForStarted(10000)) {
        m_error = QStringLiteral("node did not start: ") + m_process->errorString();
        return false;
    }
    QDeadlineTimer deadline(30000);
    QByteArray buffer;
    while (!deadline.hasExpired()) {
        // The short wait lets an early exit of the server end the loop at once, not at the 30
        // second deadline.
        if (!m_process->waitForReadyRead(200)) {
            if (m_process->state() == QProcess::NotRunning) {
                m_error = QStringLiteral("devserver exited with code %1").arg(m_process->exitCode());
                return false;
            }
            continue;
        }
        buffer += m_process->readAllStandardOutput();
        qsizetype newline;
        // One read may bring half a line or several, so only text up to a line feed is parsed and
        // the rest waits in the buffer. A line that is not JSON gives an empty object and is
        // passed over.
        while ((newline = buffer.indexOf('\n')) >= 0) {
            const QByteArray line = buffer.left(newline).trimmed();
            buffer.remove(0, newline + 1);
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.value(QStringLiteral("event")).toString() == QStringLiteral("listening")) {
                m_port = quint16(object.value(QStringLiteral("port")).toInt());
                m_otherPort = quint16(object.value(QStringLiteral("otherPort")).toInt());
                m_plainPort = quint16(object.value(QStringLiteral("plainPort")).toInt());
                m_certPath = object.value(QStringLiteral("cert")).toString();
                trustCertificate(m_certPath);
                return m_port != 0;
            }
        }
    }
    m_error = QStringLiteral("devserver did not report its port in time");
    stop();
    return false;
}

void DevServer::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(2000);
        }
    }
    m_process.reset();
    // The library's sessions keep their connections to this server; a server
    // started later on the same port must get new ones.
    for (QNetworkAccessManager *session :
        {NetworkService::sharedSession(), NetworkService::downloadSession()})
        if (session)
            session->clearConnectionCache();
}

bool DevServer::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

QString DevServer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QUrl DevServer::restBase() const
{
    return QUrl(QStringLiteral("https://%1/").arg(host()));
}

QUrl DevServer::socketBase() const
{
    return QUrl(QStringLiteral("wss://%1/chat/").arg(host()));
}

QUrl DevServer::otherOrigin() const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(m_otherPort));
}

QUrl DevServer::plainOrigin() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_plainPort));
}

QList<QJsonObject> DevServer::log() const
{
    QList<QJsonObject> entries;
    QFile file(m_dir.filePath(QStringLiteral("log.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (qsizetype i = m_logStart; i < lines.size(); ++i) {
        if (!lines[i].trimmed().isEmpty())
            entries.append(QJsonDocument::fromJson(lines[i]).object());
    }
    return entries;
}

void DevServer::restartLog()
{
    // Whole lines only: one being written belongs to what comes next.
    QFile file(m_dir.filePath(QStringLiteral("log.jsonl")));
    // The count of line feeds is the index at which log() starts in its split text. With two
    // finished lines and half of a third the count is 2, and element 2 of the split is that third
    // line. A file that cannot be opened counts as 0.
    m_logStart = file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
}

QList<QJsonObject> DevServer::log(const QString &kind) const
{
    QList<QJsonObject> result;
    const QList<QJsonObject> all = log();
    for (const QJsonObject &entry : all) {
        if (entry.value(QStringLiteral("kind")).toString() == kind)
            result.append(entry);
    }
    return result;
}

QList<QJsonObject> DevServer::waitForLog(const QString &kind, qsizetype count, int timeoutMs) const
{
    QList<QJsonObject> entries;
    // On a timeout the entries of the last look are returned, fewer than `count`, so a caller that
    // needs them all must check the size.
    waitUntil(
        [&] {
            entries = log(kind);
            return entries.size() >= count;
        },
        std::chrono::milliseconds(timeoutMs));
    return entries;
}

bool DevServer::control(const QJsonObject &command)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(restBase().resolved(QUrl(QStringLiteral("__control"))));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = manager.post(request, QJsonDocument(command).toJson(QJsonDocument::Compact));
    waitUntil([reply] { return reply->isFinished(); });
    // A reply still running when the wait gives up also has NoError, so isFinished() must be asked
    // as well.
    const bool ok = reply->isFinished() && reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    return ok;
}

void DevServer::releaseHeld()
{
    // processId() is 0 when the process is not running, and kill() with 0 would signal this
    // program's whole process group.
    if (m_process && m_process->processId() > 0)
        ::kill(pid_t(m_process->processId()), SIGUSR2);
}

void DevServer::trustCertificate(const QString &path)
{
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(path);
    // This is a copy that keeps the authorities added before; it takes effect only once set as the
    // default again.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

DevServer *DevServerTest::s_server = nullptr;
quint16 DevServerTest::s_port = 0;

void DevServerTest::SetUpTestSuite()
{
    if (!s_server) {
        s_server = new DevServer;
        // s_port is 0 for the first suite and afterwards holds that suite's port, for later ones
        // to ask for again. When it is taken, the second start() picks a free one.
        if (!s_server->start(s_port) && s_port != 0)
            s_server->start();
        if (s_server->isRunning() && s_port == 0) {
            s_port = s_server->port();
            qputenv("MIVORA_SERVICE_URL", QStringLiteral("https://%1").arg(s_server->host()).toUtf8());
        }
    }
}

void DevServerTest::TearDownTestSuite()
{
    // Deleting stops the server; the null pointer makes the next suite start a new one.
    delete s_server;
    s_server = nullptr;
}

void DevServerTest::SetUp()
{
    // A fatal failure here makes GoogleTest skip the test's body, which relies on a running
    // server.
    ASSERT_TRUE(s_server && s_server->isRunning()) << (s_server ? s_server->error().toStdString() : "");
    s_server->restartLog();
}

DevServer &DevServerTest::server()
{
    return *s_server;
}

} // namespace mivora::test
