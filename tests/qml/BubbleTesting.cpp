// Bubbles, cameras and geocoders for the Qt Quick tests.
#include "QmlTesting.h"

#include "core/NotificationCenter.h"
#include "json/Decoder.h"
#include "logging/SUILoggerService.h"
#include "media/Camera.h"
#include "model/ActionDataSubject.h"
#include "model/DebugSocketEvent.h"
#include "model/EventData.h"
#include "model/Session.h"
#include "persistence/Keychain.h"
#include "platform/camera/FakeCameraBackend.h"
#include "platform/camera/QtCameraBackend.h"
#include "platform/keychain/InMemoryKeychainBackend.h"
#include "platform/urlopener/SafeUrlOpener.h"
#include "session/SocketClient.h"
#include "view/chat/EventRowText.h"
#include "view/chat/bubble/BubbleModels.h"
#include "view/chat/bubble/ButtonCaptions.h"
#include "view/chat/bubble/ChatToolbarController.h"
#include "view/chat/bubble/components/LocationRowModel.h"

#include "support/ConsoleCapture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <stdexcept>

namespace {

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
    // A message carrying the debug event of this JSON form, as the chat state makes it.
    Q_INVOKABLE QVariant debugMessage(const QJsonObject &record) const
    {
        using namespace mivora;
        const QByteArray json = QJsonDocument(record).toJson(QJsonDocument::Compact);
        auto event = std::make_shared<DebugSocketEvent>(JSONDecoder().decode<DebugSocketEvent>(json));
        return QVariant::fromValue(ChatMessageRef(std::make_shared<ChatMessage>(ChatMessage::fromDebugEvent(event))));
    }
    // A general message carrying the event of this wire name (typed content,
    // typing finished, …), as the chat state makes it.
    Q_INVOKABLE QVariant eventMessage(const QString &name) const
    {
        using namespace mivora;
        return QVariant::fromValue(
            ChatMessageRef(std::make_shared<ChatMessage>(ChatMessage::fromEventData(EventData::fromEventName(name)))));
    }
    // The messages of the UI logger's error events, oldest first.
    Q_INVOKABLE QStringList uiErrors() const
    {
        QStringList messages;
        for (const mivora::LogEvent &event : mivora::sharedLoggerService().ui->logs())
            if (event.level() == mivora::LogLevel::error)
                messages.append(event.message());
        return messages;
    }
    // Collects what the library prints ("mivora.console", turned on) until
    // takeConsole(), which returns it and stops.
    Q_INVOKABLE void captureConsole() { m_console = std::make_unique<mivora::test::ConsoleCapture>(); }
    Q_INVOKABLE QString takeConsole()
    {
        const std::string text = m_console ? m_console->take() : std::string();
        m_console.reset();
        return QString::fromStdString(text);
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
    // The trigger postbacks of the filled forms sent on the action bus, in order.
    Q_INVOKABLE QStringList sentForms() const { return m_forms; }
    Q_INVOKABLE void recordForms()
    {
        m_forms.clear();
        if (!m_formConnection)
            m_formConnection = QObject::connect(&mivora::actionDataSubject(), &mivora::ActionDataSubject::sent, this,
                [this](const mivora::ActionData &action) {
                    if (const auto *filled = std::get_if<mivora::FormFilled>(&action.action()))
                        m_forms.append(filled->triggerPostback.value_or(QString()));
                });
    }
    // A message carrying the form of this JSON form, as the chat state makes it.
    Q_INVOKABLE QVariant formMessage(const QJsonObject &record) const
    {
        using namespace mivora;
        const QByteArray json = QJsonDocument(record).toJson(QJsonDocument::Compact);
        auto form = std::make_shared<FormEventData>(JSONDecoder().decode<FormEventData>(json));
        return QVariant::fromValue(ChatMessageRef(std::make_shared<ChatMessage>(ChatMessage::fromFormEvent(form))));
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
    QStringList m_forms;
    QMetaObject::Connection m_formConnection;
    std::unique_ptr<mivora::test::ConsoleCapture> m_console;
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
    Q_INVOKABLE bool qtHasCameras() const
    {
        bool has = false;
        mivora::camera::runOnDeviceThread([&has] { has = !mivora::QtCameraBackend().devices().isEmpty(); });
        return has;
    }
    // One test-card frame to the running fake camera.
    Q_INVOKABLE void sendFrame() const
    {
        if (m_fake)
            m_fake->sendFrame();
    }
    Q_INVOKABLE bool sessionDid(const QString &line) const { return m_fake && m_fake->log().contains(line); }
    // The fake's device probes held until released (FakeCameraBackend), and
    // how many were made on the GUI thread meanwhile.
    Q_INVOKABLE void holdDeviceProbes() const
    {
        if (m_fake)
            m_fake->holdDeviceProbes();
    }
    Q_INVOKABLE void releaseDeviceProbes() const
    {
        if (m_fake)
            m_fake->releaseDeviceProbes();
    }
    Q_INVOKABLE int guiThreadProbes() const { return m_fake ? m_fake->guiThreadProbes() : 0; }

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

} // namespace

void registerBubbleTesting(QObject *owner)
{
    registerOwned<BubbleTesting>("BubbleTesting", owner);
    registerOwned<CameraTesting>("CameraTesting", owner);
    registerOwned<GeocoderTesting>("GeocoderTesting", owner);
}

#include "BubbleTesting.moc"
