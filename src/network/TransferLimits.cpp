#include "network/TransferLimits.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QTimer>

#include <atomic>
#include <utility>

namespace mivora {

namespace {

// The tests' idle time-out in milliseconds; negative: none.
std::atomic<qint64> idleTimeoutForTesting {-1};

// Rides on a reply as its child until the reply goes.
class Watch : public QObject
{
public:
    Watch(QNetworkReply *reply, std::chrono::milliseconds idleTimeout, qint64 maxBodySize)
        : QObject(reply)
        , m_reply(reply)
        , m_idleTimeout(idleTimeout)
        , m_maxBodySize(maxBodySize)
    {
        m_sinceActivity.start();
        // Restarted on a wake-up only, not on every chunk: a chunk just notes the time.
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { onTimer(); });
        m_timer.start(m_idleTimeout);
        const auto moved = [this] { m_sinceActivity.restart(); };
        QObject::connect(reply, &QNetworkReply::uploadProgress, this, moved);
        QObject::connect(reply, &QNetworkReply::redirected, this, moved);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            m_sinceActivity.restart();
            checkDeclaredLength();
        });
        // Armed before its readers connect: a chunk that would pass the cap is
        // refused before they take it. Each is taken out of Qt's read buffer
        // at once, so that the buffer never stays full for a reader that
        // reads only at the end.
        QObject::connect(reply, &QNetworkReply::readyRead, this, [this] {
            m_sinceActivity.restart();
            take();
        });
        QObject::connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
            m_sinceActivity.restart();
            if (received > m_maxBodySize)
                fail(overCap());
        });
        QObject::connect(reply, &QNetworkReply::finished, this, [this] { m_timer.stop(); });
    }

    std::optional<URLError> failure;

    // The body bytes that arrived and were not read yet.
    QByteArray read()
    {
        take();
        return std::exchange(m_held, QByteArray());
    }

private:
    // Moves what Qt holds of the body to m_held, within the cap.
    void take()
    {
        if (failure || !m_reply->isOpen())
            return;
        const QByteArray bytes = m_reply->readAll();
        m_received += bytes.size();
        if (m_received > m_maxBodySize) {
            m_held.clear();
            fail(overCap());
            return;
        }
        m_held += bytes;
    }

    void onTimer()
    {
        const qint64 idle = m_sinceActivity.elapsed();
        if (idle < m_idleTimeout.count()) {
            m_timer.start(std::chrono::milliseconds(m_idleTimeout.count() - idle));
            return;
        }
        fail(URLError(QNetworkReply::TimeoutError,
            QStringLiteral("No data moved for %1 s: the request was given up")
                .arg(double(m_idleTimeout.count()) / 1000.0)));
    }

    // A body whose length is declared over the cap is refused at its head.
    void checkDeclaredLength()
    {
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (status.isValid() && length.isValid() && length.toLongLong() > m_maxBodySize
            && URLError::hasBody(*m_reply, status.toInt()))
            fail(overCap());
    }

    URLError overCap() const
    {
        return URLError(QNetworkReply::UnknownContentError,
            QStringLiteral("The answer is larger than the %1 bytes allowed").arg(m_maxBodySize));
    }

    void fail(URLError error)
    {
        if (failure)
            return;
        // A finished reply's last bytes may still pass the cap as they are read.
        const bool overCapAtTheEnd = m_reply->isFinished() && m_received > m_maxBodySize;
        if (m_reply->isFinished() && !overCapAtTheEnd)
            return;
        failure = std::move(error);
        m_timer.stop();
        // Finishes the reply inside this call: its readers find the failure set.
        if (!m_reply->isFinished())
            m_reply->abort();
    }

    QNetworkReply *m_reply;
    std::chrono::milliseconds m_idleTimeout;
    qint64 m_maxBodySize;
    qint64 m_received = 0; // body bytes taken out of the reply
    QByteArray m_held; // taken, not yet read
    QElapsedTimer m_sinceActivity;
    QTimer m_timer;
};

} // namespace

void TransferLimits::arm(QNetworkReply *reply) const
{
    if (!reply)
        return;
    const qint64 forTesting = idleTimeoutForTesting.load(std::memory_order_relaxed);
    const std::chrono::milliseconds idle = forTesting >= 0 ? std::chrono::milliseconds(forTesting)
        : idleTimeout.count() > 0                          ? idleTimeout
                                                           : defaultIdleTimeout;
    // Qt 6.4's HTTP/2 does not hold to a read buffer, and may stall with one.
    const QNetworkRequest request = reply->request();
    const bool mayUseHttp2 = request.attribute(QNetworkRequest::Http2AllowedAttribute, true).toBool()
        || request.attribute(QNetworkRequest::Http2DirectAttribute, false).toBool();
    if (!mayUseHttp2) {
        reply->setReadBufferSize(readBufferSize);
        // A request with a body (a POST, a PUT) sets up its transfer on the
        // event loop's next turn without the size set here; set again then, and
        // once the request went out, it reaches the transfer.
        const auto again = [reply] { reply->setReadBufferSize(readBufferSize); };
        QMetaObject::invokeMethod(reply, again, Qt::QueuedConnection);
        QObject::connect(reply, &QNetworkReply::requestSent, reply, again, Qt::SingleShotConnection);
    }
    new Watch(reply, idle, maxBodySize);
}

namespace {

Watch *watchOf(const QNetworkReply &reply)
{
    for (QObject *child : reply.children()) {
        if (auto *watch = dynamic_cast<Watch *>(child))
            return watch;
    }
    return nullptr;
}

} // namespace

QByteArray TransferLimits::read(QNetworkReply &reply)
{
    if (Watch *watch = watchOf(reply))
        return watch->read();
    return reply.isOpen() ? reply.readAll() : QByteArray();
}

std::optional<URLError> TransferLimits::failureOf(const QNetworkReply &reply)
{
    const Watch *watch = watchOf(reply);
    return watch ? watch->failure : std::nullopt;
}

void TransferLimits::setIdleTimeoutForTesting(std::optional<std::chrono::milliseconds> timeout)
{
    idleTimeoutForTesting.store(timeout ? timeout->count() : -1, std::memory_order_relaxed);
}

} // namespace mivora
