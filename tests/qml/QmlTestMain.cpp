// Qt Quick Test runner of tests/qml. An error or warning the QML engine
// reports (a failed binding, a missing name, a type error, a binding loop)
// fails the run, even when every test function passed.
#include "logging/ChatLogger.h"
#include "media/Camera.h"
#include "media/PickedItem.h"
#include "media/Shareable.h"
#include "navigation/ErrorAlerts.h"
#include "network/NetworkError.h"
#include "platform/camera/FakeCameraBackend.h"
#include "platform/camera/QtCameraBackend.h"
#include "platform/notifications/InMemoryUserNotificationCenter.h"
#include "theme/ChatTheme.h"
#include "core/NotificationCenter.h"
#include "model/ActionDataSubject.h"
#include "session/SocketClient.h"
#include "view/chat/bubble/BubbleModels.h"
#include "view/chat/bubble/ChatToolbarController.h"
#include "view/chat/bubble/ButtonCaptions.h"
#include "view/chat/EventRowText.h"
#include "view/chat/bubble/components/LocationRowModel.h"
#include "view/log/LoggerViewModel.h"
#include "view/chat/ChatScreenController.h"
#include "persistence/Keychain.h"
#include "persistence/SceneStorage.h"
#include "model/Session.h"
#include "platform/keychain/InMemoryKeychainBackend.h"
#include "platform/urlopener/SafeUrlOpener.h"
#include "json/Decoder.h"
#include "view/chat/MivoraContentController.h"
#include "media/VideoPlayer.h"
#include "view/chat/bubble/AttachmentDownloader.h"
#include "view/chat/bubble/AttachmentEntry.h"
#include "network/LinkerService.h"
#include "network/NetworkClient.h"
#include "network/SessionAPI.h"
#include "sdk/ChatClient.h"
#include "sdk/MainMivoraChatSDK.h"
#include "sdk/MivoraChatProvider.h"

#include <QtQuickTest/quicktest.h>

#include <QGuiApplication>
#include <QWindow>
#include <xcb/xcb.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQmlError>
#include <QString>
#include <QTemporaryDir>
#include <QPainter>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QHash>

#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>

namespace {

QList<QString> qmlWarnings;

// What the Qt Quick tests need from C++: installing chat themes and the screenshot folder.
class ThemeTesting : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString screenshotFolder READ screenshotFolder CONSTANT)

public:
    QString screenshotFolder() const
    {
        const QString folder = QStringLiteral(MIVORA_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        return folder;
    }

    // A theme with the default's colours except the chat background and input hint.
    Q_INVOKABLE void installTheme(const QString &chatBackgroundColor, const QString &inputHintColor)
    {
        using namespace mivora;
        const std::shared_ptr<ChatTheme> builtIn = ChatTheme::defaultTheme();
        const GeneralColors &general = *builtIn->generalColors();
        ChatTheme::install(
            std::make_shared<ChatTheme>(std::make_shared<GeneralColors>(GeneralColors::Parameters {
                                            .primaryColor = general.primaryColor().wrappedValue(),
                                            .chatBackgroundColor = chatBackgroundColor,
                                            .inputTextColor = general.inputTextColor().wrappedValue(),
                                            .inputHintColor = inputHintColor,
                                        }),
                builtIn->messageColors(), builtIn->messageFieldColors(), builtIn->rateSheetColors()));
    }
    // A host's theme: green bubbles of the user with white text, cream ones of the
    // support side with dark text (the in-message fields are the support side's).
    Q_INVOKABLE void installHostTheme()
    {
        using namespace mivora;
        const std::shared_ptr<ChatTheme> builtIn = ChatTheme::defaultTheme();
        ChatTheme::install(std::make_shared<ChatTheme>(
            std::make_shared<GeneralColors>(GeneralColors::Parameters {
                .primaryColor = QStringLiteral("#1B7F5A"),
                .chatBackgroundColor = QStringLiteral("#F4EFE6"),
                .inputTextColor = QStringLiteral("#2B2118"),
                .inputHintColor = QStringLiteral("#B9A68C"),
            }),
            std::make_shared<MessageColors>(MessageColors::Parameters {
                .inMessageTextColor = QStringLiteral("#FFFFFF"),
                .outMessageTextColor = QStringLiteral("#2B2118"),
                .inMessageBackgroundColor = QStringLiteral("#FFF8EC"),
                .outMessageBackgroundColor = QStringLiteral("#1B7F5A"),
                .borderStrokeMessageColor = QStringLiteral("#D9C7A7"),
                .messageDateColor = QStringLiteral("#8A7358"),
                .buttonColor = QStringLiteral("#1B7F5A"),
            }),
            builtIn->messageFieldColors(), builtIn->rateSheetColors()));
    }
    Q_INVOKABLE void installDefaultTheme() { mivora::ChatTheme::install(mivora::ChatTheme::defaultTheme()); }
};

class TestTag : public mivora::LogTagging
{
public:
    explicit TestTag(QString value)
        : m_value(std::move(value))
    { }
    QString value() const override { return m_value; }

private:
    QString m_value;
};

// Loggers and events for the log views, built from plain maps:
// { message, level (raw value), tags: [...], error: "text", file, line, secondsAgo }.
// Everything made here stays owned by C++.
class LogTesting : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE mivora::LoggerViewModel *makeViewer(const QString &name, const QVariantList &events)
    {
        using namespace mivora;
        QList<LogEvent> list;
        for (const QVariant &each : events)
            list.append(makeLogEvent(each.toMap()));
        auto logger = std::make_shared<ChatLogger>(
            name.isEmpty() ? std::nullopt : std::optional<QString>(name), list);
        auto *viewModel = new LoggerViewModel(logger, {}, this);
        QQmlEngine::setObjectOwnership(viewModel, QQmlEngine::CppOwnership);
        return viewModel;
    }

    Q_INVOKABLE void append(mivora::LoggerViewModel *viewModel, const QVariantMap &event)
    {
        const mivora::LogEvent made = makeLogEvent(event);
        viewModel->logger()->log(made.level(), made.message(), made.error(), made.metadata().tags,
            made.metadata().file, made.metadata().line);
    }

    Q_INVOKABLE QVariant makeEvent(const QVariantMap &event)
    {
        return QVariant::fromValue(makeLogEvent(event));
    }
    Q_INVOKABLE QString blob(mivora::LoggerViewModel *viewModel) const { return viewModel->logger()->blob(); }
    Q_INVOKABLE void setFilter(mivora::LoggerViewModel *viewModel, const QStringList &tags)
    {
        viewModel->logger()->setFilteredTags(QSet<QString>(tags.begin(), tags.end()));
    }
    Q_INVOKABLE QStringList filter(mivora::LoggerViewModel *viewModel) const
    {
        QStringList tags = viewModel->logger()->filteredTags().values();
        tags.sort();
        return tags;
    }

private:
    mivora::LogEvent makeLogEvent(const QVariantMap &map)
    {
        using namespace mivora;
        QList<LogTag> tags;
        for (const QVariant &tag : map.value(QStringLiteral("tags")).toList())
            tags.append(std::make_shared<TestTag>(tag.toString()));
        std::exception_ptr error;
        if (map.contains(QStringLiteral("error")))
            error = std::make_exception_ptr(
                std::runtime_error(map.value(QStringLiteral("error")).toString().toStdString()));
        // Events keep their file as a plain pointer: the texts live for the process.
        static std::set<std::string> files;
        const char *file = files
                               .insert(map.value(QStringLiteral("file"), QStringLiteral("Host/Screen.cpp"))
                                           .toString()
                                           .toStdString())
                               .first->c_str();
        const QDateTime date
            = QDateTime::currentDateTime().addSecs(-map.value(QStringLiteral("secondsAgo"), 0).toLongLong());
        return LogEvent(QUuid::createUuid(), date,
            logLevelFromRawValue(map.value(QStringLiteral("level"), 1).toInt()).value_or(LogLevel::info),
            map.value(QStringLiteral("message")).toString(), error,
            LogMetadata(file, map.value(QStringLiteral("line"), 42).toLongLong(), tags));
    }
};

// Errors shown in an alert context, as host code shows them.
class AlertTesting : public QObject
{
    Q_OBJECT

public:
    // A network error, which brings its own texts.
    Q_INVOKABLE void showNetworkError(mivora::AlertContext *context)
    {
        Alerter(context).alertError(
            std::make_exception_ptr(mivora::NetworkError::unacceptableStatusCode(500)),
            QStringLiteral("Ignored"));
    }
    // An error with a description only.
    Q_INVOKABLE void showPlainError(
        mivora::AlertContext *context, const QString &description, const QString &ok)
    {
        Alerter(context).alertError(std::make_exception_ptr(mivora::Error(description)), ok);
    }

private:
    struct Alerter : mivora::ErrorAlerter
    {
        explicit Alerter(mivora::AlertContext *context)
            : context(context)
        { }
        mivora::AlertContext *alert() const override { return context; }
        mivora::AlertContext *context;
    };
};

// Notification centres in memory with pending requests made from maps:
// { identifier, title, subtitle, body, interval (seconds) }. Owned by C++.
class NotificationTesting : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE QObject *makeCenter(const QVariantList &requests)
    {
        using namespace mivora;
        auto *center = new InMemoryUserNotificationCenter(this);
        QQmlEngine::setObjectOwnership(center, QQmlEngine::CppOwnership);
        for (const QVariant &each : requests) {
            const QVariantMap map = each.toMap();
            NotificationRequest request;
            request.identifier = map.value(QStringLiteral("identifier")).toString();
            request.content.title = map.value(QStringLiteral("title")).toString();
            request.content.subtitle = map.value(QStringLiteral("subtitle")).toString();
            request.content.body = map.value(QStringLiteral("body")).toString();
            request.trigger
                = TimeIntervalTrigger {map.value(QStringLiteral("interval"), 3600).toDouble(), false};
            center->add(request);
        }
        return center;
    }
};

// Reading the images views are drawn into.
class ImageTesting : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE bool isNull(const QImage &image) const { return image.isNull(); }
    Q_INVOKABLE QSize size(const QImage &image) const { return image.size(); }
    Q_INVOKABLE qreal devicePixelRatio(const QImage &image) const { return image.devicePixelRatio(); }
    Q_INVOKABLE QColor pixel(const QImage &image, int x, int y) const { return image.pixelColor(x, y); }
    Q_INVOKABLE QString description(const QImage &image) const
    {
        return image.text(QStringLiteral("Description"));
    }
    // The file a view's item provider writes: { extension, isJpeg, size }.
    Q_INVOKABLE QVariantMap shareView(QQuickItem *view) const
    {
        const auto provider = mivora::shareable::itemProvider(view);
        QFile file(provider->fileUrl().toLocalFile());
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return {{QStringLiteral("extension"), QFileInfo(file.fileName()).suffix()},
            {QStringLiteral("isJpeg"), bytes.startsWith("\xFF\xD8\xFF")},
            {QStringLiteral("size"), QImage::fromData(bytes).size()}};
    }
};

// Fixture files for the picker and quick look tests, in a folder that lives
// as long as the test.
class PickerTesting : public QObject
{
    Q_OBJECT

public:
    // A picture folder: `count` stills of distinct colours, newest first, and a video.
    Q_INVOKABLE QString pictureFolder(int count)
    {
        const QString folder = m_dir.filePath(QStringLiteral("Pictures%1").arg(++m_folders));
        QDir().mkpath(folder);
        QDateTime when = QDateTime::currentDateTimeUtc();
        for (int i = 0; i <= count; ++i) {
            const QString path = i < count ? QStringLiteral("%1/p%2.jpg").arg(folder).arg(i)
                                           : QStringLiteral("%1/clip.mp4").arg(folder);
            if (i < count) {
                QImage image(320, 240, QImage::Format_RGB32);
                image.fill(QColor::fromHsv((i * 47) % 360, 150, 220));
                image.save(path, "JPEG");
            } else {
                writeFile(path, QByteArray("\x00\x00\x00\x18" "ftypmp42", 12));
            }
            QFile file(path);
            file.open(QIODevice::ReadWrite);
            when = when.addSecs(-60);
            file.setFileTime(when, QFileDevice::FileModificationTime);
        }
        return folder;
    }
    // A file of the test folder with these bytes (UTF-8 of `text`); its URL.
    Q_INVOKABLE QUrl file(const QString &name, const QString &text)
    {
        const QString path = m_dir.filePath(name);
        writeFile(path, text.toUtf8());
        return QUrl::fromLocalFile(path);
    }
    // The file names of picker results, in order.
    Q_INVOKABLE QStringList fileNames(const QVariantList &results) const
    {
        QStringList names;
        for (const QVariant &result : results)
            names.append(result.value<mivora::PickerResult>().itemProvider()->fileUrl().fileName());
        return names;
    }

private:
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(bytes);
    }

    QTemporaryDir m_dir;
    int m_folders = 0;
};

// What the Qt Quick tests need beyond the library: where screenshots go.
class TestSupport : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString screenshotDirectory READ screenshotDirectory CONSTANT)

public:
    using QObject::QObject;
    QString screenshotDirectory() const { return QStringLiteral(MIVORA_SCREENSHOT_DIR); }
};

// Moves the X keyboard focus away from every window of the test, so that the
// application turns inactive, and back to a window.
class FocusTesting : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE bool dropFocus() const
    {
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11)
            return false;
        xcb_set_input_focus(x11->connection(), XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
        xcb_flush(x11->connection());
        return true;
    }
    // The same server time as dropFocus(): Qt's own activation would be older and ignored.
    Q_INVOKABLE bool focus(QWindow *window) const
    {
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !window)
            return false;
        xcb_set_input_focus(x11->connection(), XCB_INPUT_FOCUS_PARENT,
            static_cast<xcb_window_t>(window->winId()), XCB_CURRENT_TIME);
        xcb_flush(x11->connection());
        return true;
    }
};

// The bubble gallery's messages from tests/fixtures/bubbles.json (the cache form),
// with the fixture's stored captions in an in-memory keychain; and a recording
// URL opener.
class BubbleTesting : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList opened READ opened NOTIFY openedChanged)

public:
    // { sections: [{ title, messages: [chatMessage] }], buttons: [ {type, value, caption, urlTarget} ] }
    Q_INVOKABLE QVariantMap fixture()
    {
        using namespace mivora;
        KeychainBackend::setShared(std::make_shared<InMemoryKeychainBackend>());
        ButtonCaptions::shared().clear();
        QFile file(QStringLiteral(QUICK_TEST_SOURCE_DIR "/../fixtures/bubbles.json"));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("no bubble fixture");
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        const QJsonObject captions = root.value(QStringLiteral("captions")).toObject();
        for (auto it = captions.begin(); it != captions.end(); ++it)
            Keychain::set(it.value().toString(), Keychain::Keys::caption(it.key()));
        QVariantList sections;
        for (const QJsonValue section : root.value(QStringLiteral("sections")).toArray()) {
            QVariantList messages;
            for (const QJsonValue record : section.toObject().value(QStringLiteral("messages")).toArray())
                messages.append(message(record.toObject()));
            sections.append(QVariantMap {{QStringLiteral("title"), section.toObject().value(QStringLiteral("title"))},
                {QStringLiteral("messages"), messages}});
        }
        return {{QStringLiteral("sections"), sections},
            {QStringLiteral("buttons"), root.value(QStringLiteral("buttons")).toVariant()}};
    }
    // One message from its cache record.
    Q_INVOKABLE QVariant message(const QJsonObject &record) const
    {
        using namespace mivora;
        const QByteArray json = QJsonDocument(record).toJson(QJsonDocument::Compact);
        return QVariant::fromValue(ChatMessageRef(std::make_shared<ChatMessage>(JSONDecoder().decode<ChatMessage>(json))));
    }
    Q_INVOKABLE void recordUrls()
    {
        auto backend = std::make_unique<mivora::RecordingUrlOpenerBackend>();
        m_recorder = backend.get();
        mivora::SafeUrlOpener::shared().setBackend(std::move(backend));
    }
    QVariantList opened() const
    {
        QVariantList urls;
        if (m_recorder)
            for (const QUrl &url : std::as_const(m_recorder->opened))
                urls.append(url.toString());
        return urls;
    }
    Q_INVOKABLE void stopRecordingUrls()
    {
        m_recorder = nullptr;
        mivora::SafeUrlOpener::shared().setBackend(nullptr);
    }

    // The scores of the ratings sent on the action bus, in order.
    Q_INVOKABLE QVariantList sentRates() const { return m_rates; }
    Q_INVOKABLE void recordRates()
    {
        m_rates.clear();
        if (!m_rateConnection)
            m_rateConnection = QObject::connect(&mivora::actionDataSubject(), &mivora::ActionDataSubject::sent, this,
                [this](const mivora::ActionData &action) {
                    if (const auto *rate = std::get_if<mivora::RateAction>(&action.action()))
                        m_rates.append(rate->score ? QVariant(*rate->score) : QVariant());
                });
    }
    // A session and a socket that was never connected (owned by the toolbar).
    Q_INVOKABLE void showSession(
        QObject *toolbar, const QString &icon, const QString &header, const QString &threadId)
    {
        auto *controller = qobject_cast<mivora::ChatToolbarController *>(toolbar);
        if (!controller)
            throw std::runtime_error("not a toolbar controller");
        mivora::Session session;
        session.threadId = threadId;
        session.theme = {.icon = icon, .header = header, .description = {}, .threadId = threadId};
        controller->setSession(session);
        controller->setSocketClient(new mivora::SocketClient(nullptr, controller));
    }
    // The chat rows of tests/fixtures/bubbles.json: { typing: [{originator, timeout}],
    // events: [chatMessage] (system events as the chat state turns them into
    // messages), forms: [chatMessage] }.
    Q_INVOKABLE QVariantMap rowFixture() const
    {
        using namespace mivora;
        QFile file(QStringLiteral(QUICK_TEST_SOURCE_DIR "/../fixtures/bubbles.json"));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("no bubble fixture");
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        const auto compact = [](const QJsonValue &record) {
            return QJsonDocument(record.toObject()).toJson(QJsonDocument::Compact);
        };
        QVariantList events;
        for (const QJsonValue record : root.value(QStringLiteral("events")).toArray()) {
            auto event = std::make_shared<SocketChatEvent>(JSONDecoder().decode<SocketChatEvent>(compact(record)));
            events.append(QVariant::fromValue(ChatMessageRef(std::make_shared<ChatMessage>(ChatMessage::fromSocketEvent(event)))));
        }
        QVariantList forms;
        for (const QJsonValue record : root.value(QStringLiteral("forms")).toArray()) {
            auto form = std::make_shared<FormEventData>(JSONDecoder().decode<FormEventData>(compact(record)));
            forms.append(QVariant::fromValue(ChatMessageRef(std::make_shared<ChatMessage>(ChatMessage::fromFormEvent(form)))));
        }
        return {{QStringLiteral("typing"), root.value(QStringLiteral("typing")).toVariant()},
            {QStringLiteral("events"), events}, {QStringLiteral("forms"), forms}};
    }
    // A postback with this value on the action bus (a server button's press).
    Q_INVOKABLE void sendPostback(const QString &value) const
    {
        mivora::actionDataSubject().send(mivora::ActionData(std::make_shared<mivora::Postback>(value, QStringLiteral("c"))));
    }
    // The messenger link of the continue-in-messenger rows (empty: none).
    Q_INVOKABLE void setMessengerDeepLink(const QString &link) const
    {
        mivora::EventRowSettings::setCurrent({.messengerDeepLink = link.isEmpty() ? std::nullopt : std::optional(link)});
    }
    // The session's notice that the rating of `eventId` went out.
    Q_INVOKABLE void postRate(const QString &eventId) const
    {
        mivora::NotificationCenter::default_().post(
            mivora::notifications::didPostRate(), {}, {{QStringLiteral("eventId"), eventId}});
    }

signals:
    void openedChanged();

private:
    mivora::RecordingUrlOpenerBackend *m_recorder = nullptr;
    QVariantList m_rates;
    QMetaObject::Connection m_rateConnection;
};

// The camera the screens made from now on use: a fake one (with a back and a
// front camera or none, access granted or denied) or Qt's own. Owned by C++.
class CameraTesting : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE void useFake(bool withCameras, bool authorized)
    {
        using namespace mivora;
        m_fake = std::make_shared<FakeCameraBackend>();
        if (!withCameras)
            m_fake->setDevices({});
        m_fake->setAuthorizationStatus(
            authorized ? CameraAuthorizationStatus::authorized : CameraAuthorizationStatus::denied);
        m_fake->setFrames(QSize(1280, 720), 0);
        m_fake->setCapturePhoto(6);
        keys::cameraBackend().register_([fake = m_fake] { return std::shared_ptr<CameraBackend>(fake); });
    }
    Q_INVOKABLE void useQt()
    {
        using namespace mivora;
        m_fake.reset();
        keys::cameraBackend().register_([] { return std::shared_ptr<CameraBackend>(std::make_shared<QtCameraBackend>()); });
    }
    Q_INVOKABLE bool qtHasCameras() const { return !mivora::QtCameraBackend().devices().isEmpty(); }
    // One test-card frame to the running fake camera.
    Q_INVOKABLE void sendFrame() const
    {
        if (m_fake)
            m_fake->sendFrame();
    }
    Q_INVOKABLE bool sessionDid(const QString &line) const { return m_fake && m_fake->log().contains(line); }

private:
    std::shared_ptr<mivora::FakeCameraBackend> m_fake;
};

// The location rows' geocoder: a fake that answers a name (or fails), at once
// or when released; or the desktop one again.
class GeocoderTesting : public QObject
{
    Q_OBJECT

public:
    // `name` undefined: every lookup fails.
    Q_INVOKABLE void useFake(const QVariant &name, bool hold)
    {
        using namespace mivora;
        if (m_fake)
            m_retired.append(m_fake);
        m_fake = std::make_shared<FakeGeocoder>();
        if (name.isValid())
            m_fake->setAnswer(QList<Placemark> {{name.toString()}});
        m_fake->setHolding(hold);
        keys::geocoder().register_([fake = m_fake] { return std::shared_ptr<Geocoder>(fake); });
    }
    Q_INVOKABLE int heldCount() const { return m_fake ? m_fake->heldCount() : 0; }
    Q_INVOKABLE void release()
    {
        if (m_fake)
            m_fake->releaseAll();
    }
    Q_INVOKABLE void useDesktop()
    {
        using namespace mivora;
        release();
        if (m_fake)
            m_retired.append(std::exchange(m_fake, nullptr));
        keys::geocoder().register_([] { return std::shared_ptr<Geocoder>(std::make_shared<DesktopGeocoder>()); });
    }

private:
    std::shared_ptr<mivora::FakeGeocoder> m_fake;
    // Fakes are kept to the end of the run.
    QList<std::shared_ptr<mivora::FakeGeocoder>> m_retired;
};

// Answers every call at once from the devserver's fixtures: the sessions, the
// threads or the widget settings, by the call's path.
class FixtureNetworkClient : public mivora::NetworkClient
{
public:
    QCoro::Task<std::optional<std::any>> fetchAny(
        mivora::PlainURL api, mivora::HTTPMethod, mivora::ErasedAPIRequest request) override
    {
        const QString path = api.url().value_or(QUrl()).path();
        const QString name = path.contains(QStringLiteral("/sessions/")) ? QStringLiteral("sessions")
            : path.contains(QStringLiteral("/threads/"))                 ? QStringLiteral("threads")
                                                                          : QStringLiteral("widget-settings");
        QFile file(QStringLiteral(QUICK_TEST_SOURCE_DIR "/../../devserver/fixtures/") + name + QStringLiteral(".json"));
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
        KeychainBackend::setShared(std::make_shared<InMemoryKeychainBackend>());
        UserNotificationCenter::setCurrent(std::make_shared<InMemoryUserNotificationCenter>());
        keys::networkClient().register_([] { return std::shared_ptr<NetworkClient>(std::make_shared<FixtureNetworkClient>()); });
        keys::sessionsClient().register_([] { return std::make_shared<SessionAPI>(); });
        keys::linkerService().register_([] { return std::make_shared<LinkerService>(); });
        MainMivoraChatSDK::create(std::make_shared<ChatClient>(ChatClientConfig::fromStrings(
                                      QStringLiteral("demo"), std::nullopt, QStringLiteral("user-1"), std::nullopt)),
            ChatTheme::defaultTheme());
    }
    Q_INVOKABLE void stopServing()
    {
        using namespace mivora;
        MivoraChatProvider::setDefaultValue(nullptr);
        keys::linkerService().reset(FactoryResetOptions::all);
        keys::sessionsClient().reset(FactoryResetOptions::all);
        keys::networkClient().reset(FactoryResetOptions::all);
    }
    Q_INVOKABLE void store(const QString &key, const QJsonArray &records)
    {
        mivora::SceneStorage().setText(key, QString::fromUtf8(QJsonDocument(records).toJson(QJsonDocument::Compact)));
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
        qobject_cast<mivora::MivoraContentController *>(controller)->storeThreads(
            mivora::JSONDecoder().decode<QList<mivora::ChatThread>>(json));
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
            p.text = QStringLiteral("Сообщение %1").arg(n) + QString(QStringLiteral("\nещё строка")).repeated(n % 3);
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
                std::make_shared<QSettings>(m_folder.filePath(QStringLiteral("scene.ini")), QSettings::IniFormat)));
        }
        AttachmentEntry::setDownloader(m_downloader.get());
        VideoPlayer::setFactory([](const QUrl &source) { return std::make_unique<RecordingVideoPlayer>(source); });
        m_downloader->sceneStorage()->remove(QStringLiteral("quickPreview"));
    }
    Q_INVOKABLE void uninstall()
    {
        mivora::AttachmentEntry::setDownloader(nullptr);
        mivora::VideoPlayer::setFactory({});
    }
    // A picture of that size in the folder, as a file URL.
    Q_INVOKABLE QUrl picture(const QString &name, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, width, height);
        gradient.setColorAt(0, QColor(0x4A, 0x90, 0xD9));
        gradient.setColorAt(1, QColor(0xF5, 0xA6, 0x23));
        painter.fillRect(image.rect(), gradient);
        painter.end();
        const QString path = m_folder.filePath(name);
        image.save(path);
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
                    QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                        m_heldRequests[socket] += socket->readAll();
                    });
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
    // Answers every held request: 200 with a small body.
    Q_INVOKABLE void releaseHeld()
    {
        const QByteArray body("held file");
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
    Q_INVOKABLE int fetchCount() const { return m_downloader ? m_downloader->fetchCount() : 0; }
    // Puts the message into the error state with an event of that text.
    Q_INVOKABLE void fail(const QVariant &message, const QString &text) const
    {
        using namespace mivora;
        if (const auto held = message.value<ChatMessageRef>().get())
            held->status = MessageStatus::error(LogEvent(LogLevel::error, text, {}, {}));
    }
    Q_INVOKABLE QString quickPreview() const
    {
        return m_downloader ? m_downloader->sceneStorage()->text(QStringLiteral("quickPreview")).value_or(QString())
                            : QString();
    }
    Q_INVOKABLE QStringList playerCalls(QObject *player) const
    {
        auto *recording = qobject_cast<mivora::RecordingVideoPlayer *>(player);
        return recording ? recording->calls : QStringList();
    }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<mivora::AttachmentDownloader> m_downloader;
    QTcpServer m_silent;
    QTcpServer m_held;
    QHash<QTcpSocket *, QByteArray> m_heldRequests;
};

class Setup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        qmlRegisterSingletonInstance("MivoraTesting", 1, 0, "ThemeTesting", &m_themeTesting);
        qmlRegisterSingletonInstance("MivoraTesting", 1, 0, "LogTesting", &m_logTesting);
        qmlRegisterSingletonInstance("MivoraTesting", 1, 0, "AlertTesting", &m_alertTesting);
        qmlRegisterSingletonInstance("MivoraTesting", 1, 0, "NotificationTesting", &m_notificationTesting);
        qmlRegisterSingletonInstance("MivoraTesting", 1, 0, "ImageTesting", &m_imageTesting);
        qmlRegisterSingletonInstance("MivoraTesting", 1, 0, "FocusTesting", &m_focusTesting);
        qmlRegisterSingletonInstance("MivoraTesting", 1, 0, "BubbleTesting", &m_bubbleTesting);
        qmlRegisterSingletonInstance("MivoraTesting", 1, 0, "CameraTesting", &m_cameraTesting);
        qmlRegisterSingletonInstance("MivoraTesting", 1, 0, "PickerTesting", &m_pickerTesting);
        qmlRegisterSingletonInstance("MivoraTesting", 1, 0, "EntryTesting", &m_entryTesting);
        qmlRegisterSingletonInstance("MivoraTesting", 1, 0, "ChatScreenTesting", &m_chatScreenTesting);
        qmlRegisterSingletonInstance("MivoraTesting", 1, 0, "AttachmentTesting", &m_attachmentTesting);
        qmlRegisterSingletonInstance("MivoraTesting", 1, 0, "GeocoderTesting", &m_geocoderTesting);
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        qmlRegisterSingletonInstance("MivoraTest", 1, 0, "TestSupport", new TestSupport(engine));
        QObject::connect(engine, &QQmlEngine::warnings, engine, [](const QList<QQmlError> &warnings) {
            for (const QQmlError &warning : warnings)
                qmlWarnings.append(warning.toString());
        });
    }

private:
    ThemeTesting m_themeTesting;
    LogTesting m_logTesting;
    AlertTesting m_alertTesting;
    NotificationTesting m_notificationTesting;
    ImageTesting m_imageTesting;
    FocusTesting m_focusTesting;
    BubbleTesting m_bubbleTesting;
    CameraTesting m_cameraTesting;
    PickerTesting m_pickerTesting;
    EntryTesting m_entryTesting;
    ChatScreenTesting m_chatScreenTesting;
    AttachmentTesting m_attachmentTesting;
    GeocoderTesting m_geocoderTesting;
};

} // namespace

int main(int argc, char **argv)
{
    Setup setup;
    const int status = quick_test_main_with_setup(argc, argv, "mivora_qml", QUICK_TEST_SOURCE_DIR, &setup);
    for (const QString &warning : std::as_const(qmlWarnings))
        std::fprintf(stderr, "FAIL: QML warning: %s\n", qPrintable(warning));
    return status != 0 ? status : (qmlWarnings.isEmpty() ? 0 : 1);
}

#include "QmlTestMain.moc"
