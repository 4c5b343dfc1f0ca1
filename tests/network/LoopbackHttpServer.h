#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace networktest {

// A plain HTTP/1.1 server on loopback: it reads each request (keep-alive
// too), records it and hands it to `answer`. Its URLs start with a path
// segment of its own, left out of what it records: a request without it
// (another test's client, in this process or one beside it, dialing a port it
// last saw another server on) is answered 404 and not recorded.
class LoopbackHttp
{
public:
    struct Request
    {
        QByteArray method;
        QString path;
        QUrl target; // path and query
        QByteArray acceptEncoding;
        QByteArray authorization;
    };

    LoopbackHttp()
        : m_prefix(QStringLiteral("/") + QString::number(QRandomGenerator::global()->generate64(), 36))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
            }
        });
    }
    virtual ~LoopbackHttp() = default;
    LoopbackHttp(const LoopbackHttp &) = delete;
    LoopbackHttp &operator=(const LoopbackHttp &) = delete;

    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2%3").arg(m_server.serverPort()).arg(m_prefix, path));
    }

    QList<Request> requests;

protected:
    virtual void answer(QTcpSocket *socket, const Request &request) = 0;

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        qsizetype length = 0;
        Request request;
        for (const QByteArray &line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length")
                length = value.toLongLong();
            else if (name == "accept-encoding")
                request.acceptEncoding = value;
            else if (name == "authorization")
                request.authorization = value;
        }
        if (buffer.size() < end + 4 + length)
            return;
        request.method = lines.first().split(' ').value(0);
        QString target = QString::fromLatin1(lines.first().split(' ').value(1));
        buffer.remove(0, end + 4 + length);
        if (!target.startsWith(m_prefix + u'/')) {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
            return;
        }
        request.target = QUrl(target.mid(m_prefix.size()));
        request.path = request.target.path();
        requests.append(request);
        answer(socket, request);
    }

    const QString m_prefix;
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// A loopback server whose answers break off. The first path segment names
// the answer's shape:
//   /whole/...       200, the body whole (Content-Length)
//   /short/...       Content-Length of the whole body, a tenth of it, then a close
//   /chunked/...     chunked, the first chunk, then a close before the last one
//   /headers/...     Content-Length of the whole body, no byte of it, then a close
//   /compressed/...  as /short, deflate-encoded when the request accepts deflate
//   /challenge/...   401 asking for Basic credentials, 200 once they come
// and whole answers without a body of their Content-Length:
//   /unsized/...     no Content-Length, the body whole, then a close
//   /nocontent/...   204
//   /notmodified/... 304 with the Content-Length of the whole body
//   HEAD             the headers of /whole
// With `wholeBodies` set every shape but /challenge answers whole.
class LoopbackHttpServer : public LoopbackHttp
{
public:
    static QByteArray body()
    {
        QByteArray bytes(1000, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char('a' + i % 26);
        return bytes;
    }

    bool wholeBodies = false;

private:
    void answer(QTcpSocket *socket, const Request &request) override
    {
        const QString shape = wholeBodies && !request.path.startsWith(QLatin1String("/challenge/"))
            ? QStringLiteral("whole")
            : request.path.section(u'/', 1, 1);
        const QByteArray whole = body();
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
        const QByteArray length = "Content-Length: " + QByteArray::number(whole.size()) + "\r\n\r\n";
        if (shape == QLatin1String("challenge")) {
            if (request.authorization.isEmpty())
                socket->write("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"loopback\"\r\n"
                              "Content-Length: 0\r\n\r\n");
            else
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
            return;
        }
        if (request.method == "HEAD") {
            socket->write(head + length);
            return;
        }
        if (shape == QLatin1String("whole")) {
            socket->write(head + length + whole);
            return;
        }
        if (shape == QLatin1String("nocontent")) {
            socket->write("HTTP/1.1 204 No Content\r\n\r\n");
            return;
        }
        if (shape == QLatin1String("notmodified")) {
            socket->write("HTTP/1.1 304 Not Modified\r\n" + length);
            return;
        }
        if (shape == QLatin1String("chunked")) {
            socket->write(head + "Transfer-Encoding: chunked\r\n\r\n"
                + QByteArray::number(100, 16) + "\r\n" + whole.left(100) + "\r\n");
        } else if (shape == QLatin1String("headers")) {
            socket->write(head + length);
        } else if (shape == QLatin1String("unsized")) {
            socket->write(head + "Connection: close\r\n\r\n" + whole);
        } else if (shape == QLatin1String("compressed") && request.acceptEncoding.contains("deflate")) {
            const QByteArray deflated = qCompress(whole).mid(4); // zlib stream, without Qt's size prefix
            socket->write(head + "Content-Encoding: deflate\r\nContent-Length: "
                + QByteArray::number(deflated.size()) + "\r\n\r\n" + deflated.left(deflated.size() / 2));
        } else {
            socket->write(head + length + whole.left(whole.size() / 10));
        }
        socket->flush();
        socket->disconnectFromHost();
    }
};

} // namespace networktest
