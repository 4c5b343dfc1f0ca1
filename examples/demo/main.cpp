// Demo host app: creates the library's entry object against the local
// devserver and shows the library's root view (the user's conversations, each
// opening its chat on a tap). It loads the widget settings, the user's
// sessions and the public threads itself, prints one line per load to stdout
// (its result or its error) and a line that says whether it connected. Its
// connection label then follows the latest call to the server (a pull to
// refresh of the library's view, say), printing a line when that changes.
//
//   mivora_demo [--api-key KEY] [--user USER] [--ca CERT.pem] [--screenshot FILE]
//               [--open-first-session]
//
// The library takes its service URL from MIVORA_SERVICE_URL ("https://host:port"),
// else its built-in production URL. With --screenshot it saves the screen once
// the three loads are done, prints the path and quits: 0 when every load
// succeeded, 2 when one failed, 1 when the screenshot could not be saved.
#include "core/Library.h"
#include "core/MainThread.h"
#include "network/BaseURL.h"
#include "network/ClientError.h"
#include "network/NetworkService.h"
#include "sdk/ChatClient.h"
#include "sdk/MainMivoraChatSDK.h"
#include "sdk/NotificationsHandler.h"
#include "theme/ChatTheme.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QQuickItem>

#include <functional>
#include <memory>

#include <cstdio>

namespace {

// What the loads gave, for the screen: one entry per load of the first three,
// in order, and whether the latest call to the server (the library's own loads
// too, such as a pull to refresh) succeeded.
class DemoState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool finished READ finished NOTIFY changed)
    Q_PROPERTY(int failures READ failures NOTIFY changed)
    Q_PROPERTY(QVariantList loads READ loads NOTIFY changed)
    Q_PROPERTY(bool online READ online NOTIFY changed)
    Q_PROPERTY(QString serviceUrl READ serviceUrl CONSTANT)
public:
    bool finished() const { return m_finished; }
    int failures() const { return m_failures; }
    QVariantList loads() const { return m_loads; }
    bool online() const { return m_online; }
    QString serviceUrl() const { return mivora::BaseURL::default_().description(); }

    // Notes the outcome of a call to the server; after the first three loads a
    // change is printed as one line.
    void noteCall(bool ok)
    {
        if (ok == m_online)
            return;
        m_online = ok;
        if (m_finished) {
            std::printf("demo: %s\n", ok ? "connected again" : "not connected: a load failed");
            std::fflush(stdout);
        }
        Q_EMIT changed();
    }

    // Records one load's outcome and prints it as one line.
    void report(const QString &name, bool ok, const QString &text)
    {
        m_loads.append(QVariantMap {{QStringLiteral("name"), name}, {QStringLiteral("ok"), ok},
            {QStringLiteral("text"), text}});
        if (!ok)
            ++m_failures;
        std::printf("demo: %s: %s%s\n", qPrintable(name), ok ? "" : "FAILED: ", qPrintable(text));
        std::fflush(stdout);
        Q_EMIT changed();
    }
    void finish()
    {
        m_finished = true;
        const QString summary = m_failures == 0 ? QStringLiteral("connected")
            : m_failures == m_loads.size()      ? QStringLiteral("not connected: every load failed")
                                                : QStringLiteral("connected with errors: %1 of %2 loads failed")
                                                .arg(m_failures)
                                                .arg(m_loads.size());
        std::printf("demo: %s\n", qPrintable(summary));
        std::fflush(stdout);
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    bool m_finished = false;
    int m_failures = 0;
    QVariantList m_loads;
    bool m_online = false;
};

// The library's HTTP client, telling the demo's state how each call ended.
class WatchedNetworkClient : public mivora::NetworkClient
{
public:
    explicit WatchedNetworkClient(DemoState *state)
        : m_state(state)
    { }

    QCoro::Task<std::optional<std::any>> fetchAny(
        mivora::PlainURL api, mivora::HTTPMethod method, mivora::ErasedAPIRequest request) override
    {
        const std::shared_ptr<mivora::NetworkService> service = m_service;
        const QPointer<DemoState> state = m_state;
        std::optional<std::any> value;
        try {
            auto call = service->fetchAny(std::move(api), std::move(method), std::move(request));
            value = co_await std::move(call);
        } catch (...) {
            if (state)
                state->noteCall(false);
            throw;
        }
        if (state)
            state->noteCall(true);
        co_return value;
    }

    QPointer<QNetworkReply> fetchAny(mivora::PlainURL api, mivora::HTTPMethod method,
        mivora::ErasedAPIRequest request, QObject *completionQueue, AnyCompletion completionHandler) override
    {
        const QPointer<DemoState> state = m_state;
        return m_service->fetchAny(std::move(api), std::move(method), std::move(request), completionQueue,
            [state, completionHandler = std::move(completionHandler)](
                mivora::APIResponse<std::any> response) {
                const bool ok = response.isSuccess();
                if (state)
                    QMetaObject::invokeMethod(state, [state, ok] {
                        if (state)
                            state->noteCall(ok);
                    });
                completionHandler(std::move(response));
            });
    }

private:
    const std::shared_ptr<mivora::NetworkService> m_service = std::make_shared<mivora::NetworkService>();
    const QPointer<DemoState> m_state;
};

// The three loads ChatClient::connect() runs, one after another; connect() only
// logs a failure, so the demo runs them itself to show each outcome.
QCoro::Task<> loadAll(std::shared_ptr<mivora::ChatClient> client, DemoState *state)
{
    const auto failed = [state](const QString &name) {
        state->report(name, false, mivora::errorText(std::current_exception()));
    };
    try {
        auto load = client->loadAppSettings();
        co_await std::move(load);
        state->report(QStringLiteral("widget settings"), true, QStringLiteral("loaded"));
    } catch (...) {
        failed(QStringLiteral("widget settings"));
    }
    try {
        auto load = client->loadSessions();
        const QList<mivora::Session> sessions = co_await std::move(load);
        state->report(QStringLiteral("sessions"), true, QStringLiteral("%1 loaded").arg(sessions.size()));
    } catch (...) {
        failed(QStringLiteral("sessions"));
    }
    try {
        auto load = client->loadThreads();
        const QList<mivora::ChatThread> threads = co_await std::move(load);
        state->report(QStringLiteral("public threads"), true, QStringLiteral("%1 loaded").arg(threads.size()));
    } catch (...) {
        failed(QStringLiteral("public threads"));
    }
    // The published values arrive queued; finishing after them.
    QMetaObject::invokeMethod(state, &DemoState::finish, Qt::QueuedConnection);
}

// The visual descendant of `item` with this object name (list rows are not
// QObject children of the list).
QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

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
    parser.addOption({QStringLiteral("open-first-session"),
        QStringLiteral("Open the first listed session before the screenshot.")});
    parser.process(app);

    if (!parser.value(QStringLiteral("ca")).isEmpty())
        trust(parser.value(QStringLiteral("ca")));

    DemoState state;
    // Before the entry object: its client takes the HTTP client when it is made.
    mivora::keys::networkClient().register_([state = &state] {
        return std::shared_ptr<mivora::NetworkClient>(std::make_shared<WatchedNetworkClient>(state));
    });

    const auto sdk = mivora::MainMivoraChatSDK::create(parser.value(QStringLiteral("api-key")),
        QStringLiteral("group.mivora.demo"), parser.value(QStringLiteral("user")),
        mivora::ChatTheme::defaultTheme());
    // No push service here: a host would register and pass the token on.
    QObject::connect(sdk->notificationCenter(),
        &mivora::NotificationsHandler::registerForRemoteNotificationsRequested, &app, [] {});

    std::printf("demo: service %s\n", qPrintable(state.serviceUrl()));
    std::fflush(stdout);

    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("chatClient"), sdk->chatClient().get());
    engine.rootContext()->setContextProperty(QStringLiteral("demoState"), &state);
    engine.rootContext()->setContextProperty(QStringLiteral("chatTheme"), sdk->theme().get());
    engine.rootContext()->setContextProperty(QStringLiteral("libraryVersion"), mivora::libraryVersion());
    engine.load(QUrl(QStringLiteral("qrc:/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;

    mivora::asyncOnMainActor([client = sdk->chatClient(), state = &state]() -> QCoro::Task<> {
        auto loads = loadAll(client, state);
        co_await std::move(loads);
    });

    const QString screenshot = parser.value(QStringLiteral("screenshot"));
    // Lives while the application runs; its timers hold it weakly.
    const auto step = std::make_shared<std::function<void()>>();
    if (!screenshot.isEmpty()) {
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        const bool openFirst = parser.isSet(QStringLiteral("open-first-session"));
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        auto opened = std::make_shared<bool>(false);
        // Checks every 200 ms, as a user would look: the loads done and the list
        // shown, then (--open-first-session) the first row tapped, its chat
        // moved in and connected; after 20 seconds it takes what is there.
        *step = [window, screenshot, openFirst, opened, clock, again = std::weak_ptr(step), state = &state] {
            const bool late = clock->elapsed() > 20000;
            const auto retry = [window, again](int ms) {
                if (const auto self = again.lock())
                    QTimer::singleShot(ms, window, *self);
            };
            QObject *entry = window->property("entry").value<QObject *>();
            QObject *stack = entry ? entry->property("stack").value<QObject *>() : nullptr;
            QObject *view = stack ? stack->property("view").value<QObject *>() : nullptr;
            const bool settled = view && !view->property("busy").toBool();
            QQuickItem *row = findItem(window->contentItem(), QStringLiteral("sessionRow0"));
            const bool listShown = row && row->isVisible();
            if (!*opened) {
                if (!late && (!state->finished() || !settled || !listShown))
                    return retry(200);
                if (openFirst) {
                    *opened = true;
                    if (listShown) {
                        // The first row, tapped as a user would.
                        QMetaObject::invokeMethod(row, "clicked");
                        return retry(200);
                    }
                    std::printf("demo: no session row to open\n");
                }
            } else if (!late && stack && (stack->property("depth").toInt() < 2 || !settled)) {
                return retry(200);
            } else if (QQuickItem *skeleton = findItem(window->contentItem(), QStringLiteral("skeletonSlot"));
                       !late && skeleton && skeleton->property("active").toBool()) {
                // The chat's skeleton until its socket connects.
                return retry(200);
            }
            if (!state->finished())
                std::printf("demo: the loads did not finish in 20 seconds\n");
            // A last frame for what just settled.
            QTimer::singleShot(300, window, [window, screenshot, state] {
                QImage image = window->grabWindow();
                const bool saved = image.save(screenshot);
                std::printf("%s\n", saved ? qPrintable(screenshot) : "demo: the screenshot could not be saved");
                std::fflush(stdout);
                QCoreApplication::exit(!saved ? 1 : (state->finished() && state->failures() == 0) ? 0 : 2);
            });
        };
        QTimer::singleShot(200, window, *step);
    }
    return app.exec();
}

#include "main.moc"
