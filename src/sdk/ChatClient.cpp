/*
 * Loads the widget settings, sessions and threads for a configuration and publishes them to QML as
 * variants. connect() runs the three loads one after another and logs each outcome. A load
 * remembers the configuration generation it began with, and publishIfCurrent() later compares it
 * on the main queue, so a result that arrives after setConfig() is not published. setConfig()
 * itself clears the lists that belong to the earlier user or company.
 */
#include "sdk/ChatClient.h"
#include "sdk/ChatClient_p.h"

#include "core/MainThread.h"
#include "network/ClientError.h"
#include "sdk/MainMivoraChatSDK.h"
#include "sdk/MivoraChatProvider.h"
#include "sdk/UserSwitch_p.h"
#include "json/EncodableConveniences.h"
#include "json/JSON.h"

#include <QPointer>

namespace mivora {
namespace {

const QString chatCorner = QStringLiteral("chat.corner");

// Awaits one load of connect(): its result on success, the error on failure.
template<Encodable T>
QCoro::Task<> logged(std::shared_ptr<ChatLogger> logger, QCoro::Task<T> load, QString loaded, QString failed)
{
    // Catches every exception, so a failed load ends as a log line and connect() goes on to the
    // next one. Encoding the value for the log is inside the try as well, so an error there is
    // logged as a failure.
    try {
        const T value = co_await std::move(load);
        logger->success(loaded + chatclient::maskedPrettyJSON(value));
    } catch (...) {
        logger->error(failed + errorText(std::current_exception()), std::current_exception());
    }
}

template<Encodable T> QVariant variant(const T &value)
{
    // Goes through the type's JSON encoding, so QML sees the encoded key names and not the C++
    // members.
    return JSON(boost::json::value(dictionary(value))).toVariant();
}

template<Encodable T> QVariantList variants(const QList<T> &values)
{
    QVariantList list;
    list.reserve(values.size());
    for (const T &value : values)
        list.append(variant(value));
    return list;
}

} // namespace

ChatClient::ChatClient(ChatClientConfig config)
    : m_config(std::move(config))
{ }

ChatClient::~ChatClient() = default;

void ChatClient::setConfig(ChatClientConfig config)
{
    // Both comparisons need the old configuration, so they come before the move. Another company
    // counts as another user even when the user id is the same; sessions are tied to the user,
    // threads to the company.
    const bool otherCompany = config.apiKey()() != m_config.apiKey()();
    const bool otherUser = otherCompany || config.userId() != m_config.userId();
    m_config = std::move(config);
    // Raised on each call, even for an equal configuration, so loads already running will not
    // publish. It also comes before the signals below, so a load started from one of their
    // handlers carries the new number.
    ++m_configGeneration;
    // Nothing loaded for the earlier user stays published. The widget's
    // settings hold nothing of a user: they stay until the next load.
    if (otherUser && !m_sessions.isEmpty()) {
        // Cleared before the signal, so that handlers reading the property see the empty list.
        m_sessions.clear();
        Q_EMIT sessionsChanged();
    }
    if (otherCompany && !m_threads.isEmpty()) {
        m_threads.clear();
        Q_EMIT threadsChanged();
    }
    const std::shared_ptr<MainMivoraChatSDK> sdk = MivoraChatProvider::defaultValue();
    // Only the client of the default SDK passes its user on; any other ChatClient leaves the
    // signed-in user alone.
    if (sdk && sdk->chatClient().get() == this)
        adoptSignedInUser(m_config);
}

QCoro::Task<> ChatClient::connect()
{
    const std::shared_ptr<ChatLogger> logger = log.wrappedValue();
    logger->info(QStringLiteral("Connecting: MivoraChatSDK.UserCredentials"));
    // Each step is a named task: GCC 12 can destroy temporaries of an awaited call twice.
    auto settings = logged(logger, loadAppSettings(), QStringLiteral("App Settings loaded: "),
        QStringLiteral("Failed to fetch App Settings: "));
    // Awaited before the next load is created, so the loads do not overlap and their log lines
    // stay in order.
    co_await std::move(settings);
    auto sessions = logged(logger, loadSessions(), QStringLiteral("Sessions loaded: "),
        QStringLiteral("Failed to fetch Sessions: "));
    co_await std::move(sessions);
    auto threads = logged(logger, loadThreads(), QStringLiteral("Threads loaded: "),
        QStringLiteral("Failed to fetch Threads: "));
    co_await std::move(threads);
}

QCoro::Task<WidgetSettings> ChatClient::loadAppSettings()
{
    // Generation and key are read together before the first suspension, because setConfig() may
    // run while the request is under way.
    const quint64 generation = m_configGeneration;
    const QString key = m_config.apiKey()();
    const std::shared_ptr<ChatLogger> logger = log.wrappedValue();
    logger->info(QStringLiteral("Load App Settings with clientKey: ") + description(m_config.apiKey()));
    auto request = linkerService.wrappedValue()->widgetSettingsRequest(key, chatCorner);
    std::optional<WidgetSettings> settings;
    try {
        settings = co_await std::move(request);
    } catch (...) {
        logger->error(QStringLiteral("Failed to fetch App Settings: ") + errorText(std::current_exception()),
            std::current_exception());
        // Rethrown so that a direct caller learns of the failure; under connect(), logged()
        // absorbs it.
        throw;
    }
    // The closure holds its own copy of the settings, since the local one is moved out by the
    // co_return below and the closure may run later. The caller gets the result even when it is
    // not published.
    publishIfCurrent(generation, QStringLiteral("App Settings"), [settings](ChatClient &client) {
        client.m_appSettings = settings;
        Q_EMIT client.appSettingsChanged();
    });
    logger->info(QStringLiteral("Fetched App Settings: ") + dictionaryDescription(dictionary(*settings)));
    co_return std::move(*settings);
}

void ChatClient::publishIfCurrent(
    quint64 generation, const QString &what, std::function<void(ChatClient &)> publish)
{
    // The client may be destroyed before the queue reaches this work, so it is held by a QPointer
    // and not by a bare `this`.
    runOnMainQueue([self = QPointer<ChatClient>(this), generation, what, publish = std::move(publish)] {
        if (!self)
            return;
        // Checked here and not when the work is queued, so a change made in between still counts:
        // a load begun at generation 3 is dropped once setConfig() has raised it to 4.
        if (generation != self->m_configGeneration) {
            self->log.wrappedValue()->info(
                what + QStringLiteral(" of an earlier configuration not published"));
            return;
        }
        publish(*self);
    });
}

QVariant ChatClient::appSettingsVariant() const
{
    // An invalid QVariant tells QML that no settings have been published yet.
    return m_appSettings ? variant(*m_appSettings) : QVariant();
}

QVariantList ChatClient::sessionsVariant() const
{
    return variants(m_sessions);
}

QVariantList ChatClient::threadsVariant() const
{
    return variants(m_threads);
}

Factory<ChatClient> keys::chatClient(Container &container)
{
    // The SDK is looked up when this function is called, not when the closure runs, and the
    // closure then keeps it. Without a default SDK the factory yields a null client, which users
    // must expect. `__func__` passes this function's own name, so renaming the function changes
    // the name given to makeFactory.
    return container
        .makeFactory<ChatClient>(__func__,
            [sdk = MivoraChatProvider::defaultValue()] {
                return sdk ? sdk->chatClient() : std::shared_ptr<ChatClient>();
            })
        .shared();
}

} // namespace mivora

#include "moc_ChatClient.cpp"
