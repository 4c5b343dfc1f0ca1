#pragma once

#include "core/Export.h"
#include "core/di/Container.h"
#include "core/di/Injected.h"
#include "logging/ChatLogger.h"
#include "logging/SUILoggerService.h"
#include "network/APIRequest.h"
#include "network/ChatClientError.h"
#include "network/HTTPMethod.h"
#include "network/LinkerAPI.h"
#include "network/LinkerRecords.h"
#include "network/NetworkService.h"
#include "theme/WidgetSettings.h"
#include "json/AnyCodable.h"
#include "json/EncodableConveniences.h"
#include "json/JSON.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QObject>

#include <exception>
#include <memory>
#include <optional>

namespace mivora {

// The client of the seven linker endpoints (LinkerAPI). Each endpoint has a
// plain operation, which takes its record, sends it through the network
// client and returns the decoded answer, and a request form, which takes the
// record's fields, logs the call, runs the plain operation and logs a failure
// before throwing it on. Lines go to the network logger; nothing is kept from
// one call to the next and nothing is retried here.
//
// What the operations give:
//   status, profile, welcome, invite   the answer, or nothing for an answer
//                                      without content (204, or 403 without
//                                      token provider)
//   sessions, threads, widgetSettings  the answer; an answer without content
//                                      throws ChatClientError (failedToLoad…)
//                                      with the call's URL text
// Errors of the network client (APIError, URLError, decoding errors of the
// answer) pass through unchanged. A POST body that cannot be written (an
// invite attribute without JSON form) throws EncodingError; nothing is sent.
//
// The session and thread lists decode into `Record` (any decodable type, the
// JSON value by default); the whole list fails when one element fails.
//
// Lives on the GUI thread; its tasks may be awaited on any thread with an
// event loop (the network client moves the work to its session's thread).
class MIVORA_EXPORT LinkerService : public QObject
{
    Q_OBJECT

public:
    // The library uses the one shared service; tests may make their own.
    LinkerService();
    ~LinkerService() override;

    // The one service of the process, created on first use (any thread).
    static std::shared_ptr<LinkerService> shared();

    QCoro::Task<std::optional<ProfileResponse>> status(ProfileBody body);
    QCoro::Task<std::optional<ProfileResponse>> profile(ProfileBody body);
    QCoro::Task<std::optional<WelcomeResponse>> welcome(WelcomeQuery query);
    QCoro::Task<std::optional<InviteResponse>> invite(InviteBody body);
    template<class Record = JSON> QCoro::Task<QList<Record>> sessions(SessionsQuery query);
    template<class Record = JSON> QCoro::Task<QList<Record>> threads(ThreadsQuery query);
    QCoro::Task<WidgetSettings> widgetSettings(WidgetSettingsQuery query);

    QCoro::Task<std::optional<ProfileResponse>> statusRequest(
        QString userId, QString language, QString threadId, QString algorithm);
    QCoro::Task<std::optional<ProfileResponse>> profileRequest(
        QString userId, QString language, QString threadId, QString algorithm);
    QCoro::Task<std::optional<WelcomeResponse>> welcomeRequest(QString userId, QString companyId);
    QCoro::Task<std::optional<InviteResponse>> inviteRequest(QString wId, QString origin, QString userId,
        QString messengerId, QLocale language, QString threadId, QMap<QString, AnyCodable> visitorAttributes);
    template<class Record = JSON>
    QCoro::Task<QList<Record>> sessionsRequest(QString clientKey, QString userId, QString algorithm);
    template<class Record = JSON>
    QCoro::Task<QList<Record>> threadsRequest(QString ownerId, QString algorithm);
    QCoro::Task<WidgetSettings> widgetSettingsRequest(QString clientKey, QString type);

    Injected<ChatLogger> log {&keys::network};
    LazyInjected<std::shared_ptr<NetworkClient>> networkClient {&keys::networkClient};

private:
    static HTTPMethod getMethod();
    static HTTPMethod postMethod(const LinkerAPI &api);
    // "<prefix><URL>", or the case with its record when there is no URL.
    void logCall(const QString &prefix, const LinkerAPI &api);
    // "<prefix><the error's text>", with the error attached.
    void logFailure(const QString &prefix, const std::exception_ptr &error);
    static QString recordsDescription(const QList<boost::json::object> &records);

    template<class Record> static QString describe(const QList<Record> &records)
    {
        QList<boost::json::object> members;
        members.reserve(records.size());
        for (const Record &record : records)
            members.append(mivora::dictionary(record));
        return recordsDescription(members);
    }
};

template<class Record> QCoro::Task<QList<Record>> LinkerService::sessions(SessionsQuery query)
{
    const LinkerAPI api = LinkerAPI::sessions(std::move(query));
    logCall(QStringLiteral("LinkerAPI Sessions: "), api);
    const std::shared_ptr<NetworkClient> client = networkClient.wrappedValue();
    auto call = client->fetch(api, getMethod(), BasicRequest<QList<Record>>());
    std::optional<QList<Record>> value = co_await std::move(call);
    if (!value)
        throw ChatClientError::failedToLoadSessions(api.absoluteString());
    co_return std::move(*value);
}

template<class Record> QCoro::Task<QList<Record>> LinkerService::threads(ThreadsQuery query)
{
    const LinkerAPI api = LinkerAPI::threads(std::move(query));
    const std::shared_ptr<NetworkClient> client = networkClient.wrappedValue();
    auto call = client->fetch(api, getMethod(), BasicRequest<QList<Record>>());
    std::optional<QList<Record>> value = co_await std::move(call);
    if (!value)
        throw ChatClientError::failedToLoadThreads(api.absoluteString());
    co_return std::move(*value);
}

template<class Record>
QCoro::Task<QList<Record>> LinkerService::sessionsRequest(
    QString clientKey, QString userId, QString algorithm)
{
    log->info(QStringLiteral("SessionsRequest clientKey: %1 userId: %2 algorithm: %3")
                  .arg(clientKey, userId, algorithm));
    auto call = sessions<Record>({clientKey, userId, algorithm});
    try {
        QList<Record> received = co_await std::move(call);
        log->info(QStringLiteral("LinkerAPI Sessions: ") + describe(received));
        co_return received;
    } catch (...) {
        logFailure(QStringLiteral("SessionsRequest Error: "), std::current_exception());
        throw;
    }
}

template<class Record>
QCoro::Task<QList<Record>> LinkerService::threadsRequest(QString ownerId, QString algorithm)
{
    auto call = threads<Record>({ownerId, algorithm});
    try {
        co_return co_await std::move(call);
    } catch (...) {
        logFailure(QStringLiteral("ThreadsRequest Error: "), std::current_exception());
        throw;
    }
}

namespace keys {
// The linker service (singleton): LinkerService::shared().
MIVORA_EXPORT Factory<LinkerService> linkerService(Container &container = Container::shared());
} // namespace keys

} // namespace mivora
