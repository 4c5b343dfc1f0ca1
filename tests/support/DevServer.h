#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace mivora::test {

// The local chat server (devserver/) on a free loopback port, with its
// certificate trusted by this process's default TLS configuration.
class DevServer
{
public:
    DevServer();
    ~DevServer();
    DevServer(const DevServer &) = delete;
    DevServer &operator=(const DevServer &) = delete;

    // Starts the server, on `port` or (0) a free one outside the system's
    // ephemeral port range; false (with the reason in `error()`) when it did
    // not come up. A restart on the same port: `stop(); start(port());` (the
    // server keeps the certificate of its data folder).
    bool start(quint16 port = 0);
    void stop();
    bool isRunning() const;

    quint16 port() const { return m_port; }
    // "127.0.0.1:<port>"
    QString host() const;
    // "https://127.0.0.1:<port>/"
    QUrl restBase() const;
    // "wss://127.0.0.1:<port>/chat/"
    QUrl socketBase() const;
    // A foreign host on two more ports (devserver/routes/elsewhere.js), for
    // redirects: another origin, "https://127.0.0.1:<port>/", and a plain
    // HTTP one, "http://127.0.0.1:<port>/". Its requests are logged as kind
    // "elsewhere".
    QUrl otherOrigin() const;
    QUrl plainOrigin() const;
    QString certificatePath() const { return m_certPath; }
    QString error() const { return m_error; }

    // Every request and socket event the server saw since the last
    // restartLog() (or its start), one object per log line.
    QList<QJsonObject> log() const;
    // Log entries whose "kind" equals `kind` ("http", "socket", "connection", ...).
    QList<QJsonObject> log(const QString &kind) const;
    // Waits until the log holds at least `count` entries of `kind`; returns them.
    QList<QJsonObject> waitForLog(const QString &kind, qsizetype count = 1, int timeoutMs = 10000) const;

    // From here on, log() holds only what the server sees next.
    void restartLog();

    // Sends a control command to the running server (POST /__control).
    bool control(const QJsonObject &command);
    // Lets every answer that waits for it go on (/test/bounds/ with ?hold=):
    // a signal to the server, sent without the event loop, from a thread held
    // as well.
    void releaseHeld();

    // Extra command-line options for the next start ("--pingInterval", "500", ...).
    void setExtraArguments(const QStringList &arguments) { m_extraArguments = arguments; }

    // Trusts a certificate file for every TLS connection of this process.
    static void trustCertificate(const QString &path);

private:
    bool launch(quint16 port);

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    quint16 m_otherPort = 0;
    quint16 m_plainPort = 0;
    // Log lines that came before the last restartLog().
    qsizetype m_logStart = 0;
    QStringList m_extraArguments;
    QString m_certPath;
    QString m_error;
};

// A test fixture whose test suite shares one running devserver, whose log
// starts again at each test's set-up: a test sees the requests of its own, in
// whatever order the tests run. Every suite
// of the process gets its server on the same port (when it is still free),
// and MIVORA_SERVICE_URL names it ("https://127.0.0.1:<port>"), so the
// library's service base (read once per process) reaches each of them.
class DevServerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static DevServer &server();

private:
    static DevServer *s_server;
    static quint16 s_port;
};

} // namespace mivora::test
