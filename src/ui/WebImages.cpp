#include "ui/WebImages.h"

#include "core/Error.h"
#include "core/Urls.h"
#include "network/DataLoader.h"
#include "network/NetworkService.h"
#include "ui/Images.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkReply>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickAsyncImageProvider>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>

namespace mivora {

namespace {

constexpr char providerId[] = "mivoraweb";

// The loader of every such picture, on the GUI thread.
DataLoader *webImageLoader()
{
    static QPointer<DataLoader> loader;
    if (!loader)
        loader = new DataLoader(NetworkService::downloadSession(), QCoreApplication::instance());
    return loader;
}

// How many pictures may be fetched or decoded at once, each holding its body
// (up to maxBodySize) meanwhile; the others wait their turn, holding nothing.
constexpr int turnCount = 4;

// The pictures waiting for a turn, in order; GUI thread.
struct Turns
{
    int taken = 0;
    std::deque<std::function<void()>> waiting;
};

Turns &turns()
{
    static Turns line;
    return line;
}

// Runs `begin` once a turn is free; GUI thread.
void takeTurn(std::function<void()> begin)
{
    Turns &line = turns();
    if (line.taken < turnCount) {
        ++line.taken;
        begin();
    } else {
        line.waiting.push_back(std::move(begin));
    }
}

// Hands the turn to the next picture waiting, on a later turn of the GUI
// thread (never inside a completion); any thread.
void giveBackTurn()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [] {
            Turns &line = turns();
            if (line.waiting.empty()) {
                --line.taken;
                return;
            }
            const std::function<void()> next = std::move(line.waiting.front());
            line.waiting.pop_front();
            next();
        },
        Qt::QueuedConnection);
}

// `bytes` decoded to fit `box` (aspect kept; a side of 0 or less is free),
// never larger than they are; null when they are no picture.
QImage decodeFitting(const QByteArray &bytes, const QSize &box)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    QSize scaled;
    if (full.isValid() && !full.isEmpty() && (box.width() > 0 || box.height() > 0)) {
        const qreal scale = std::min(box.width() > 0 ? qreal(box.width()) / full.width() : 1.0,
            box.height() > 0 ? qreal(box.height()) / full.height() : 1.0);
        if (scale < 1)
            scaled = QSize(qMax(1, qRound(full.width() * scale)), qMax(1, qRound(full.height() * scale)));
    }
    return images::readScaled(reader, scaled, WebImages::decodeCapMiB);
}

// What a response and its fetch share across the engine's image thread, the
// GUI thread and the pool.
struct Fetch
{
    QMutex lock;
    // Cleared as the response goes: nothing is delivered to it after that.
    QQuickImageResponse *response = nullptr;
    QImage image;
    QString error;
    std::atomic<bool> cancelled {false};
    QPointer<QNetworkReply> task; // GUI thread
};

// Hands the outcome to the response, on its own thread (the engine's image
// reader), which has connected to finished() by then.
void deliver(const std::shared_ptr<Fetch> &fetch, QImage image, QString error)
{
    QMutexLocker locker(&fetch->lock);
    fetch->image = std::move(image);
    fetch->error = std::move(error);
    if (fetch->response)
        QMetaObject::invokeMethod(fetch->response, &QQuickImageResponse::finished, Qt::QueuedConnection);
}

QString describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Error &e) {
        return e.localizedDescription();
    } catch (...) {
        return QStringLiteral("The picture could not be fetched");
    }
}

// On the GUI thread, with a turn, which it gives back once the picture is
// delivered (or not to be fetched).
void fetchAndDecode(const std::shared_ptr<Fetch> &fetch, const QUrl &url, const QSize &box)
{
    if (fetch->cancelled)
        return giveBackTurn();
    fetch->task = webImageLoader()->dataTask(
        QNetworkRequest(url),
        [fetch, url, box](DataResult result) {
            if (const auto *failed = std::get_if<DataLoaderError>(&result)) {
                deliver(fetch, {}, describe(failed->error));
                return giveBackTurn();
            }
            const auto &response = std::get<Response<QByteArray>>(result);
            const int status = response.statusCode().value_or(0);
            if (status < 200 || status > 299) {
                deliver(fetch, {}, QStringLiteral("The server answered %1").arg(status));
                return giveBackTurn();
            }
            if (fetch->cancelled)
                return giveBackTurn();
            const QByteArray body = response.value;
            QThreadPool::globalInstance()->start([fetch, body, box] {
                QImage image = decodeFitting(body, box);
                QString error = image.isNull() ? QStringLiteral("The answer is no picture") : QString();
                deliver(fetch, std::move(image), std::move(error));
                giveBackTurn();
            });
        },
        {}, {}, WebImages::maxBodySize);
}

// On the GUI thread.
void start(const std::shared_ptr<Fetch> &fetch, const QUrl &url, const QSize &box)
{
    if (fetch->cancelled)
        return;
    takeTurn([fetch, url, box] { fetchAndDecode(fetch, url, box); });
}

class WebImageResponse : public QQuickImageResponse
{
public:
    WebImageResponse(const QUrl &url, const QSize &box)
        : m_fetch(std::make_shared<Fetch>())
    {
        m_fetch->response = this;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [fetch = m_fetch, url, box] { start(fetch, url, box); },
            Qt::QueuedConnection);
    }
    ~WebImageResponse() override
    {
        QMutexLocker locker(&m_fetch->lock);
        m_fetch->response = nullptr;
    }

    QQuickTextureFactory *textureFactory() const override
    {
        QMutexLocker locker(&m_fetch->lock);
        return QQuickTextureFactory::textureFactoryForImage(m_fetch->image);
    }
    QString errorString() const override
    {
        QMutexLocker locker(&m_fetch->lock);
        return m_fetch->error;
    }
    void cancel() override
    {
        m_fetch->cancelled = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [fetch = m_fetch] {
                if (fetch->task)
                    fetch->task->abort();
            },
            Qt::QueuedConnection);
    }

private:
    std::shared_ptr<Fetch> m_fetch;
};

// image://mivoraweb/<percent-encoded URL>
class WebImageProvider : public QQuickAsyncImageProvider
{
public:
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override
    {
        return new WebImageResponse(QUrl(QUrl::fromPercentEncoding(id.toUtf8())), requestedSize);
    }
};

} // namespace

WebImages *WebImages::create(QQmlEngine *engine, QJSEngine *)
{
    if (engine && !engine->imageProvider(QLatin1String(providerId)))
        engine->addImageProvider(QLatin1String(providerId), new WebImageProvider);
    return new WebImages;
}

QUrl WebImages::source(const QUrl &url) const
{
    if (!urls::isWebUrl(url))
        return url;
    return QUrl(QStringLiteral("image://") + QLatin1String(providerId) + u'/'
        + QString::fromLatin1(QUrl::toPercentEncoding(url.toString(QUrl::FullyEncoded))));
}

} // namespace mivora
