// Demo host app: creates the library's entry object against the local
// devserver, connects and lists the widget settings, the user's sessions and
// the public threads.
//
//   mivora_demo [--api-key KEY] [--user USER] [--ca CERT.pem] [--screenshot FILE]
//
// The service host comes from MIVORA_SERVICE_URL ("https://host:port"). With
// --screenshot it saves the screen once the three loads are done, prints the
// path and quits.
#include "core/Library.h"
#include "core/MainThread.h"
#include "sdk/ChatClient.h"
#include "sdk/MainMivoraChatSDK.h"
#include "sdk/NotificationsHandler.h"
#include "theme/ChatTheme.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

#include <cstdio>

namespace {

// Whether the three loads are done (their values are published by then).
class DemoState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
public:
    bool loaded() const { return m_loaded; }
    void setLoaded()
    {
        m_loaded = true;
        Q_EMIT loadedChanged();
    }
Q_SIGNALS:
    void loadedChanged();

private:
    bool m_loaded = false;
};

void trust(const QString &path)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(QSslCertificate::fromPath(path));
    QSslConfiguration::setDefaultConfiguration(configuration);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("MivoraDemo"));
    QCoreApplication::setApplicationName(QStringLiteral("mivora-demo"));

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("api-key"), QStringLiteral("Company API key."), QStringLiteral("key"),
        qEnvironmentVariable("MIVORA_API_KEY", QStringLiteral("demo"))});
    parser.addOption({QStringLiteral("user"), QStringLiteral("User identifier."), QStringLiteral("id"),
        QStringLiteral("demo-user")});
    parser.addOption({QStringLiteral("ca"), QStringLiteral("Certificate of the chat server to trust."),
        QStringLiteral("file"), qEnvironmentVariable("MIVORA_CA")});
    parser.addOption({QStringLiteral("screenshot"), QStringLiteral("Save the screen once loaded and quit."),
        QStringLiteral("file")});
    parser.process(app);

    if (!parser.value(QStringLiteral("ca")).isEmpty())
        trust(parser.value(QStringLiteral("ca")));

    const auto sdk = mivora::MainMivoraChatSDK::create(parser.value(QStringLiteral("api-key")),
        QStringLiteral("group.mivora.demo"), parser.value(QStringLiteral("user")),
        mivora::ChatTheme::defaultTheme());
    // No push service here: a host would register and pass the token on.
    QObject::connect(sdk->notificationCenter(),
        &mivora::NotificationsHandler::registerForRemoteNotificationsRequested, &app, [] {});

    DemoState state;

    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("chatClient"), sdk->chatClient().get());
    engine.rootContext()->setContextProperty(QStringLiteral("demoState"), &state);
    engine.rootContext()->setContextProperty(QStringLiteral("libraryVersion"), mivora::libraryVersion());
    engine.load(QUrl(QStringLiteral("qrc:/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;

    mivora::asyncOnMainActor([client = sdk->chatClient(), state = &state]() -> QCoro::Task<> {
        co_await client->connect();
        // The published values arrive queued; this runs after them.
        QMetaObject::invokeMethod(state, &DemoState::setLoaded, Qt::QueuedConnection);
    });

    const QString screenshot = parser.value(QStringLiteral("screenshot"));
    if (!screenshot.isEmpty()) {
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        auto capture = [window, screenshot] {
            QImage image = window->grabWindow();
            const bool saved = image.save(screenshot);
            std::printf("%s\n", saved ? qPrintable(screenshot) : "screenshot failed");
            std::fflush(stdout);
            QCoreApplication::exit(saved ? 0 : 1);
        };
        QObject::connect(
            &state, &DemoState::loadedChanged, window, [capture] { QTimer::singleShot(500, capture); });
        QTimer::singleShot(20000, window, capture);
    }
    return app.exec();
}

#include "main.moc"
