#pragma once

#include "support/ChildProcess.h"
#include "support/DevServer.h"
#include "support/Wait.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace networktest {

// A session whose every request speaks HTTP/2 from its first byte (prior
// knowledge), whatever the request asked for: a host's session would get the
// same over TLS, where HTTP/2 is negotiated.
class Http2Session : public QNetworkAccessManager
{
protected:
    QNetworkReply *createRequest(
        Operation operation, const QNetworkRequest &original, QIODevice *data) override
    {
        QNetworkRequest request(original);
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, true);
        request.setAttribute(QNetworkRequest::Http2DirectAttribute, true);
        return QNetworkAccessManager::createRequest(operation, request, data);
    }
};

// devserver/http2-peer.js on loopback, its answers named by their paths' first
// segment (see there): HTTP/2 in cleartext for an Http2Session (url()), and
// TLS offering HTTP/2 and HTTP/1.1 (tlsUrl()) with its certificate trusted by
// this process.
class Http2Peer
{
public:
    struct Request
    {
        QString method;
        QString path;
        QString httpVersion; // "2.0" or "1.1"
        QByteArray acceptEncoding;
    };

    // `body`: the answers' body in place of the peer's 1000 letters.
    explicit Http2Peer(const QByteArray &body = {})
    {
        QStringList arguments {QStringLiteral(MIVORA_SOURCE_DIR "/devserver/http2-peer.js"),
            QStringLiteral("--data"), m_dir.path()};
        if (!body.isEmpty()) {
            QFile file(m_dir.filePath(QStringLiteral("body.bin")));
            if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size()) {
                m_error = QStringLiteral("the body could not be written");
                return;
            }
            arguments << QStringLiteral("--body") << file.fileName();
        }
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mivora::test::diesWithThisProcess(m_process);
        m_process.start(QStringLiteral("node"), arguments);
        if (!m_process.waitForStarted(10000)) {
            m_error = QStringLiteral("node did not start: ") + m_process.errorString();
            return;
        }
        const QJsonObject listening = nextLine(30000);
        m_port = quint16(listening.value(QStringLiteral("port")).toInt());
        m_tlsPort = quint16(listening.value(QStringLiteral("tlsPort")).toInt());
        if (m_port == 0 || m_tlsPort == 0) {
            m_error = QStringLiteral("the HTTP/2 peer did not report its ports");
            return;
        }
        mivora::test::DevServer::trustCertificate(listening.value(QStringLiteral("cert")).toString());
    }
    ~Http2Peer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    Http2Peer(const Http2Peer &) = delete;
    Http2Peer &operator=(const Http2Peer &) = delete;

    bool isRunning() const { return m_port != 0 && m_tlsPort != 0; }
    QString error() const { return m_error; }

    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
    }
    QUrl tlsUrl(const QString &path) const
    {
        return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_tlsPort).arg(path));
    }

    // Every request so far (the peer reports each before it answers).
    QList<Request> requests()
    {
        for (QJsonObject line = nextLine(100); !line.isEmpty(); line = nextLine(100)) {
            m_requests.append({line.value(QStringLiteral("method")).toString(),
                line.value(QStringLiteral("path")).toString(),
                line.value(QStringLiteral("httpVersion")).toString(),
                line.value(QStringLiteral("acceptEncoding")).toString().toLatin1()});
        }
        return m_requests;
    }

    // Every path answers whole from now on (HEAD, 204 and 304 stay as they are).
    bool answerWhole()
    {
        Http2Session session;
        std::unique_ptr<QNetworkReply> reply(session.get(QNetworkRequest(url(QStringLiteral("/__whole")))));
        return mivora::test::waitUntil([&] { return reply->isFinished(); })
            && reply->error() == QNetworkReply::NoError;
    }

private:
    // The next line the peer printed, waiting up to `timeoutMs` for it; empty when none came.
    QJsonObject nextLine(int timeoutMs)
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(timeoutMs))
                return {};
        }
        return QJsonDocument::fromJson(m_process.readLine()).object();
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    quint16 m_tlsPort = 0;
    QString m_error;
    QList<Request> m_requests;
};

} // namespace networktest
