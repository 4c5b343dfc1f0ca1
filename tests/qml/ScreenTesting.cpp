// The entry view, chat screens and attachment rows for the Qt Quick tests.
#include "QmlTesting.h"

#include "media/VideoPlayer.h"
#include "model/Session.h"
#include "network/APIError.h"
#include "network/Http2Peer.h"
#include "network/LinkerService.h"
#include "network/NetworkClient.h"
#include "network/SessionAPI.h"
#include "persistence/SceneStorage.h"
#include "platform/keychain/InMemoryKeychainBackend.h"
#include "platform/notifications/InMemoryUserNotificationCenter.h"
#include "sdk/ChatClient.h"
#include "sdk/MainMivoraChatSDK.h"
#include "sdk/MivoraChatProvider.h"
#include "support/RefusingPort.h"
#include "theme/ChatTheme.h"
#include "view/chat/ChatScreenController.h"
#include "view/chat/MivoraContentController.h"
#include "view/chat/bubble/AttachmentDownloader.h"
#include "view/chat/bubble/AttachmentEntry.h"
#include "json/Decoder.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <stdexcept>

namespace {

class FixtureNetworkClient : public mivora::NetworkClient
{
public:
    // While true, every call waits (a server slow to answer).
    static inline bool held = false;
    // While true, every call fails (a server out of reach).
    static inline bool down = false;
    // The session loads asked for so far.
    static inline int sessionLoads = 0;

    QCoro::Task<std::optional<std::any>> fetchAny(
        mivora::PlainURL api, mivora::HTTPMethod, mivora::ErasedAPIRequest request) override
    {
        const QString path = api.url().value_or(QUrl()).path();
        if (path.contains(QStringLiteral("/sessions/")))
            ++sessionLoads;
        while (held) {
            QTimer wait;
            wait.setSingleShot(true);
            wait.start(10);
            co_await wait;
        }
        if (down)
            throw mivora::APIError::network(QStringLiteral("Could not connect to the server."));
        const QString name = path.contains(QStringLiteral("/sessions/")) ? QStringLiteral("sessions")
            : path.contains(QStringLiteral("/threads/"))                 ? QStringLiteral("threads")
                                                                         : QStringLiteral("widget-settings");
        QFile file(QStringLiteral(QUICK_TEST_SOURCE_DIR "/../../devserver/fixtures/") + name
            + QStringLiteral(".json"));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("no devserver fixture");
        co_return request.parse(file.readAll());
    }
    QPointer<QNetworkReply> fetchAny(
        mivora::PlainURL, mivora::HTTPMethod, mivora::ErasedAPIRequest, QObject *, AnyCompletion) override
    {
        return {};
    }
};

// The entry view's fixtures: scene-stored sessions and threads, navigation values
// and the API key of the environment.
class EntryTesting : public QObject
{
    Q_OBJECT

public:
    // An SDK entry object whose client loads the devserver's fixtures, so the
    // entry view ends its loading with sessions.
    Q_INVOKABLE void serveFixtures()
    {
        using namespace mivora;
        FixtureNetworkClient::sessionLoads = 0;
        KeychainBackend::setShared(std::make_shared<InMemoryKeychainBackend>());
        UserNotificationCenter::setCurrent(std::make_shared<InMemoryUserNotificationCenter>());
        keys::networkClient().register_(
            [] { return std::shared_ptr<NetworkClient>(std::make_shared<FixtureNetworkClient>()); });
        keys::sessionsClient().register_([] { return std::make_shared<SessionAPI>(); });
        keys::linkerService().register_([] { return std::make_shared<LinkerService>(); });
        MainMivoraChatSDK::create(
            std::make_shared<ChatClient>(ChatClientConfig::fromStrings(
                QStringLiteral("demo"), std::nullopt, QStringLiteral("user-1"), std::nullopt)),
            ChatTheme::defaultTheme());
    }
    Q_INVOKABLE void holdLoads(bool held) { FixtureNetworkClient::held = held; }
    Q_INVOKABLE void setServerDown(bool down) { FixtureNetworkClient::down = down; }
    Q_INVOKABLE int sessionLoads() const { return FixtureNetworkClient::sessionLoads; }
    Q_INVOKABLE bool isSharedContainer(const QVariant &container) const
    {
        return container.value<mivora::Container *>() == &mivora::Container::shared();
    }
    Q_INVOKABLE void stopServing()
    {
        FixtureNetworkClient::held = false;
        FixtureNetworkClient::down = false;
        using namespace mivora;
        MivoraChatProvider::setDefaultValue(nullptr);
        keys::linkerService().reset(FactoryResetOptions::all);
        keys::sessionsClient().reset(FactoryResetOptions::all);
        keys::networkClient().reset(FactoryResetOptions::all);
    }
    Q_INVOKABLE void store(const QString &key, const QJsonArray &records)
    {
        mivora::SceneStorage().setText(
            key, QString::fromUtf8(QJsonDocument(records).toJson(QJsonDocument::Compact)));
    }
    Q_INVOKABLE QVariant session(const QJsonObject &record) const
    {
        const QByteArray json = QJsonDocument(record).toJson(QJsonDocument::Compact);
        return QVariant::fromValue(mivora::JSONDecoder().decode<mivora::Session>(json));
    }
    Q_INVOKABLE void setApiKey(const QVariant &key)
    {
        if (key.isNull() || !key.isValid())
            qunsetenv("MIVORA_API_KEY");
        else
            qputenv("MIVORA_API_KEY", key.toString().toUtf8());
    }
    // A thread load of the entry view finishing with these records.
    Q_INVOKABLE void landThreads(QObject *controller, const QJsonArray &records) const
    {
        const QByteArray json = QJsonDocument(records).toJson(QJsonDocument::Compact);
        qobject_cast<mivora::MivoraContentController *>(controller)
            ->storeThreads(mivora::JSONDecoder().decode<QList<mivora::ChatThread>>(json));
    }
};

// Chat screens over a chat state of their own, its connection a stand-in.
class ChatScreenTesting : public QObject
{
    Q_OBJECT

public:
    // An empty chat state for the screen (a ChatScreenController), connected;
    // its session titled `header` when given.
    Q_INVOKABLE void adopt(QObject *screen, const QString &header = QString())
    {
        using namespace mivora;
        auto *controller = qobject_cast<ChatScreenController *>(screen);
        ChatModel::Parameters parameters;
        parameters.companyId = QStringLiteral("company");
        parameters.threadId = QStringLiteral("screen-%1").arg(++m_threads);
        parameters.userId = QStringLiteral("user");
        parameters.theme.header = header;
        controller->setChatModel(std::make_unique<ChatModel>(parameters));
        controller->chatModel()->chatModel()->reset({});
        controller->setConnectionStandIn(true);
    }
    Q_INVOKABLE void setConnected(QObject *screen, bool connected)
    {
        qobject_cast<mivora::ChatScreenController *>(screen)->setConnectionStandIn(connected);
    }
    // `count` messages after the newest, or before the oldest: both sides in
    // turn, one to three lines each.
    Q_INVOKABLE void append(QObject *screen, int count) { add(screen, count, false); }
    Q_INVOKABLE void prepend(QObject *screen, int count) { add(screen, count, true); }
    // These messages (chatMessage values), the i-th dated dates[i] (ISO 8601).
    Q_INVOKABLE void fill(QObject *screen, const QVariantList &messages, const QStringList &dates)
    {
        using namespace mivora;
        MessageStore *store = qobject_cast<ChatScreenController *>(screen)->chatModel()->chatModel();
        for (qsizetype i = 0; i < messages.size() && i < dates.size(); ++i) {
            const std::shared_ptr<ChatMessage> message = messages.at(i).value<ChatMessageRef>().get();
            message->date = QDateTime::fromString(dates.at(i), Qt::ISODateWithMs);
            store->insert(message);
        }
    }
    // The server's acceptance of `mid`: its row turns sent in place.
    Q_INVOKABLE bool markSent(QObject *screen, const QString &mid)
    {
        return qobject_cast<mivora::ChatScreenController *>(screen)->chatModel()->chatModel()->markSent(mid);
    }

    // Sends the stored message `mid` through the chat state, as the composer
    // does once it merged it; the chat state never connected, so it fails.
    Q_INVOKABLE bool send(QObject *screen, const QString &mid)
    {
        using namespace mivora;
        ChatModel *chat = qobject_cast<ChatScreenController *>(screen)->chatModel();
        for (const std::shared_ptr<ChatMessage> &held : chat->chatModel()->messages().items()) {
            if (held->mid == mid) {
                chat->sendMessage(held);
                return true;
            }
        }
        return false;
    }

    // The row of `mid` takes the attachments of `message` (a chatMessage) in
    // place, as the answer of an own file's upload does.
    Q_INVOKABLE bool replaceAttachments(QObject *screen, const QString &mid, const QVariant &message)
    {
        using namespace mivora;
        MessageStore *store = qobject_cast<ChatScreenController *>(screen)->chatModel()->chatModel();
        const std::shared_ptr<ChatMessage> from = message.value<ChatMessageRef>().get();
        bool found = false;
        for (const std::shared_ptr<ChatMessage> &held : store->messages().items()) {
            if (held->mid == mid) {
                held->attachments = from->attachments;
                found = true;
            }
        }
        store->changed(mid);
        return found;
    }

private:
    void add(QObject *screen, int count, bool before)
    {
        using namespace mivora;
        MessageStore *store = qobject_cast<ChatScreenController *>(screen)->chatModel()->chatModel();
        const QDateTime base(QDate(2026, 3, 3), QTime(12, 0));
        for (int i = 0; i < count; ++i) {
            const int n = ++m_messages;
            const auto &items = store->messages();
            QDateTime date = base;
            if (!items.isEmpty())
                date = before ? items.at(0)->date.addSecs(-60) : items.at(items.size() - 1)->date.addSecs(60);
            ChatMessage::Parameters p;
            p.mid = QStringLiteral("m%1").arg(n);
            p.text = QStringLiteral("Сообщение %1").arg(n)
                + QString(QStringLiteral("\nещё строка")).repeated(n % 3);
            p.type = n % 2 ? MsgBound::inbound : MsgBound::outbound;
            p.date = date;
            p.status = MessageStatus(MessageStatus::Case::sent);
            store->insert(std::make_shared<ChatMessage>(p));
        }
    }

    int m_threads = 0;
    int m_messages = 0;
};

// Attachment rows without the network: a downloader over a folder of the test's
// own (its pictures count as local copies), players that decode nothing, a
// server that takes connections and never answers, one that answers when told.
class AttachmentTesting : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE void install()
    {
        using namespace mivora;
        // Made once the application is there: the library's shared session needs it.
        if (!m_downloader) {
            m_downloader = std::make_unique<AttachmentDownloader>();
            m_downloader->setFolder(QUrl::fromLocalFile(m_folder.path()));
            m_downloader->setSceneStorage(std::make_shared<SceneStorage>(QStringLiteral("test"),
                std::make_shared<QSettings>(
                    m_folder.filePath(QStringLiteral("scene.ini")), QSettings::IniFormat)));
        }
        AttachmentEntry::setDownloader(m_downloader.get());
        VideoPlayer::setFactory(
            [](const QUrl &source) { return std::make_unique<RecordingVideoPlayer>(source); });
        m_downloader->sceneStorage()->remove(QStringLiteral("quickPreview"));
    }
    Q_INVOKABLE void uninstall()
    {
        mivora::AttachmentEntry::setDownloader(nullptr);
        mivora::VideoPlayer::setFactory({});
    }
    // A picture of that size in the folder, as a file URL: a gradient, or of
    // one colour when `color` is given.
    Q_INVOKABLE QUrl picture(const QString &name, int width, int height, const QColor &color = QColor())
    {
        const QString path = m_folder.filePath(name);
        painted(width, height, color).save(path);
        return QUrl::fromLocalFile(path);
    }
    // A file of `size` bytes in the folder (a PDF's first line, then spaces), as a file URL.
    Q_INVOKABLE QUrl file(const QString &name, int size)
    {
        QByteArray bytes("%PDF-1.4\n");
        bytes = bytes.leftJustified(size, ' ', true);
        const QString path = m_folder.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return {};
        return QUrl::fromLocalFile(path);
    }
    // A URL whose server never answers.
    Q_INVOKABLE QUrl silentUrl(const QString &name)
    {
        if (!m_silent.isListening())
            m_silent.listen(QHostAddress::LocalHost);
        return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(m_silent.serverPort()).arg(name));
    }
    // A URL whose server holds each request until releaseHeld() answers it.
    Q_INVOKABLE QUrl heldUrl(const QString &name)
    {
        if (!m_held.isListening()) {
            m_held.listen(QHostAddress::LocalHost);
            QObject::connect(&m_held, &QTcpServer::newConnection, this, [this] {
                while (QTcpSocket *socket = m_held.nextPendingConnection())
                    QObject::connect(socket, &QTcpSocket::readyRead, this,
                        [this, socket] { m_heldRequests[socket] += socket->readAll(); });
            });
        }
        return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(m_held.serverPort()).arg(name));
    }
    // Requests the held server has read in full and not answered yet.
    Q_INVOKABLE int heldRequests() const
    {
        int count = 0;
        for (const QByteArray &request : m_heldRequests)
            count += request.contains("\r\n\r\n") ? 1 : 0;
        return count;
    }
    // Answers every held request: 200 with a small body, or with the bytes
    // of the local file `file` when given.
    Q_INVOKABLE void releaseHeld(const QUrl &file = QUrl())
    {
        QByteArray body("held file");
        if (QFile local(file.toLocalFile()); !file.isEmpty() && local.open(QIODevice::ReadOnly))
            body = local.readAll();
        for (auto it = m_heldRequests.begin(); it != m_heldRequests.end();) {
            if (!it.value().contains("\r\n\r\n")) {
                ++it;
                continue;
            }
            it.key()->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            it.key()->disconnectFromHost();
            it = m_heldRequests.erase(it);
        }
    }
    // The address of a picture (a 400 square JPEG, which decodes when cut) as
    // `shape` serves it, over TLS from a peer that offers HTTP/2: "whole",
    // "missing" (404), "cut" (a tenth of it, then the stream ends cleanly:
    // only its length tells), "reset" (a tenth of it without a length, then
    // the stream reset), "refused" (a port that refuses); "" for anything else.
    Q_INVOKABLE QString pictureAddress(const QString &shape)
    {
        if (shape == u"refused")
            return QStringLiteral("https://127.0.0.1:%1/chair.jpg").arg(m_refusing.port());
        const QString path = shape == u"whole" ? QStringLiteral("/whole/chair.jpg")
            : shape == u"missing"              ? QStringLiteral("/missing/chair.jpg")
            : shape == u"cut"                  ? QStringLiteral("/short-end/chair.jpg")
            : shape == u"reset"                ? QStringLiteral("/unsized-reset/chair.jpg")
                                               : QString();
        if (path.isEmpty())
            return {};
        if (!m_pictures) {
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            painted(400, 400).save(&buffer, "JPG", 90);
            m_pictures = std::make_unique<networktest::Http2Peer>(jpeg);
        }
        if (!m_pictures->isRunning()) {
            qWarning() << "the picture peer did not start:" << m_pictures->error();
            return {};
        }
        return m_pictures->tlsUrl(path).toString();
    }
    Q_INVOKABLE int fetchCount() const { return m_downloader ? m_downloader->fetchCount() : 0; }
    // Removes a file made here (a picked copy the store let go).
    Q_INVOKABLE bool removeFile(const QUrl &file) const { return QFile::remove(file.toLocalFile()); }
    // Puts the message into the error state with an event of that text.
    Q_INVOKABLE void fail(const QVariant &message, const QString &text) const
    {
        using namespace mivora;
        if (const auto held = message.value<ChatMessageRef>().get())
            held->status = MessageStatus::error(LogEvent(LogLevel::error, text, {}, {}));
    }
    // The chat screen (a ChatScreenController) keeps its quick-look slot where the rows write it.
    Q_INVOKABLE void shareStorage(QObject *screen) const
    {
        if (auto *controller = qobject_cast<mivora::ChatScreenController *>(screen);
            controller && m_downloader)
            controller->setSceneStorage(m_downloader->sceneStorage());
    }
    Q_INVOKABLE QString quickPreview() const
    {
        return m_downloader
            ? m_downloader->sceneStorage()->text(QStringLiteral("quickPreview")).value_or(QString())
            : QString();
    }
    Q_INVOKABLE QStringList playerCalls(QObject *player) const
    {
        auto *recording = qobject_cast<mivora::RecordingVideoPlayer *>(player);
        return recording ? recording->calls : QStringList();
    }

private:
    // A gradient, or one colour when `color` is given.
    static QImage painted(int width, int height, const QColor &color = QColor())
    {
        QImage image(width, height, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, width, height);
        gradient.setColorAt(0, QColor(0x4A, 0x90, 0xD9));
        gradient.setColorAt(1, QColor(0xF5, 0xA6, 0x23));
        if (color.isValid())
            painter.fillRect(image.rect(), color);
        else
            painter.fillRect(image.rect(), gradient);
        return image;
    }

    QTemporaryDir m_folder;
    std::unique_ptr<mivora::AttachmentDownloader> m_downloader;
    QTcpServer m_silent;
    QTcpServer m_held;
    std::unique_ptr<networktest::Http2Peer> m_pictures;
    mivora::test::RefusingPort m_refusing;
    QHash<QTcpSocket *, QByteArray> m_heldRequests;
};

} // namespace

void registerScreenTesting(QObject *owner)
{
    registerOwned<EntryTesting>("EntryTesting", owner);
    registerOwned<ChatScreenTesting>("ChatScreenTesting", owner);
    registerOwned<AttachmentTesting>("AttachmentTesting", owner);
}

#include "ScreenTesting.moc"
