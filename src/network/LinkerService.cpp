/*
 * Calls the linker endpoints in two layers of coroutines. A plain operation wraps its record in a
 * LinkerAPI, takes the network client and awaits fetch() with a BasicRequest for the answer type;
 * welcome and widget settings go as GET, the rest as POST with the record as the body. The request
 * forms take loose values, build the record, call the plain operation and log an error before
 * passing it on. Most answers may be empty and are returned so, while widgetSettings() turns an
 * empty one into an error.
 */
#include "network/LinkerService.h"

#include "logging/SecretMask.h"
#include "network/ClientError.h"
#include "json/LocaleCoding.h"
#include "json/ValueDescription.h"

#include <QCoreApplication>
#include <QStringList>

namespace mivora {

LinkerService::LinkerService()
{
    // The first caller may be on any thread, so the object is moved to the application's thread.
    // moveToThread() must run on the thread the object belongs to now, which holds inside the
    // constructor. Without an application object it stays on the thread that made it.
    if (QCoreApplication *app = QCoreApplication::instance(); app && thread() != app->thread())
        moveToThread(app->thread());
}

LinkerService::~LinkerService() = default;

std::shared_ptr<LinkerService> LinkerService::shared()
{
    // The static is a pointer to a shared_ptr that is never deleted, so one reference remains and
    // the service is not destroyed during program exit. C++ makes the initialization of a local
    // static run once even when several threads arrive together.
    static auto *service = new std::shared_ptr<LinkerService>(std::make_shared<LinkerService>());
    return *service;
}

HTTPMethod LinkerService::getMethod()
{
    return HTTPMethod::get(HTTPMethod::defaultHeaders());
}

HTTPMethod LinkerService::postMethod(const LinkerAPI &api)
{
    // dictionary() throws EncodingError for a record that cannot be written. In the plain
    // operations this runs before fetch() is entered, so nothing is sent then.
    return HTTPMethod::post(HTTPMethod::jsonHeaders(), std::nullopt, api.dictionary());
}

void LinkerService::logCall(const QString &prefix, const LinkerAPI &api)
{
    const std::optional<QString> url = api.absoluteString();
    // Without a URL the line shows the case with its record instead, so the log still tells which
    // call was meant.
    log->info(prefix + (url ? SecretMask::maskUrl(QUrl(*url)) : api.debugDescription()));
}

void LinkerService::logFailure(const QString &prefix, const std::exception_ptr &error)
{
    log->error(prefix + errorText(error), error);
}

QString LinkerService::recordsDescription(const QList<boost::json::object> &records)
{
    QStringList texts;
    texts.reserve(records.size());
    // Each record is masked before it becomes text. as_object() relies on the mask giving back an
    // object for an object. Two records give "[a, b]" and an empty list gives "[]".
    for (const boost::json::object &record : records)
        texts.append(dictionaryDescription(SecretMask::maskJSON(record).as_object()));
    return u'[' + texts.join(QStringLiteral(", ")) + u']';
}

// ---- plain operations ----------------------------------------------------------------

QCoro::Task<std::optional<ProfileResponse>> LinkerService::status(ProfileBody body)
{
    const LinkerAPI api = LinkerAPI::status(std::move(body));
    // The local client and api live in the coroutine frame, so both last until the answer has
    // arrived. The other plain operations depend on this in the same way.
    const std::shared_ptr<NetworkClient> client = networkClient.wrappedValue();
    auto call = client->fetch(api, postMethod(api), BasicRequest<ProfileResponse>());
    co_return co_await std::move(call);
}

QCoro::Task<std::optional<ProfileResponse>> LinkerService::profile(ProfileBody body)
{
    const LinkerAPI api = LinkerAPI::profile(std::move(body));
    const std::shared_ptr<NetworkClient> client = networkClient.wrappedValue();
    auto call = client->fetch(api, postMethod(api), BasicRequest<ProfileResponse>());
    co_return co_await std::move(call);
}

QCoro::Task<std::optional<WelcomeResponse>> LinkerService::welcome(WelcomeQuery query)
{
    const LinkerAPI api = LinkerAPI::welcome(std::move(query));
    const std::optional<QString> url = api.absoluteString();
    // Logs the masked URL as Optional("...") or, when none can be built, the word nil; the call
    // goes on to fetch() either way.
    log->info(QStringLiteral("LinkerAPI Welcome: ")
        + (url ? QStringLiteral("Optional(\"%1\")").arg(SecretMask::maskUrl(QUrl(*url)))
               : QStringLiteral("nil")));
    const std::shared_ptr<NetworkClient> client = networkClient.wrappedValue();
    auto call = client->fetch(api, getMethod(), BasicRequest<WelcomeResponse>());
    co_return co_await std::move(call);
}

QCoro::Task<std::optional<InviteResponse>> LinkerService::invite(InviteBody body)
{
    const LinkerAPI api = LinkerAPI::invite(std::move(body));
    logCall(QStringLiteral("LinkerAPI Invite: "), api);
    const std::shared_ptr<NetworkClient> client = networkClient.wrappedValue();
    auto call = client->fetch(api, postMethod(api), BasicRequest<InviteResponse>());
    co_return co_await std::move(call);
}

QCoro::Task<WidgetSettings> LinkerService::widgetSettings(WidgetSettingsQuery query)
{
    const LinkerAPI api = LinkerAPI::settings(std::move(query));
    const std::shared_ptr<NetworkClient> client = networkClient.wrappedValue();
    auto call = client->fetch(api, getMethod(), BasicRequest<WidgetSettings>());
    std::optional<WidgetSettings> value = co_await std::move(call);
    // An answer without a value cannot be returned here, as the result type is not optional. The
    // error carries the URL text, or nothing when there was no URL.
    if (!value)
        throw ChatClientError::failedToLoadAppSettings(api.absoluteString());
    co_return std::move(*value);
}

// ---- request forms -------------------------------------------------------------------

QCoro::Task<std::optional<ProfileResponse>> LinkerService::statusRequest(
    QString userId, QString language, QString threadId, QString algorithm)
{
    // This form of arg() fills all places in one pass, so a userId that itself contains "%2" stays
    // as it is and does not swallow the language.
    log->info(QStringLiteral("StatusRequest userId: %1 language: %2 threadId: %3 algorithm: %4")
                  .arg(userId, language, threadId, algorithm));
    // The braces fill ProfileBody by position, so the order must follow its fields; swapped texts
    // would still compile. threadId and algorithm become present optionals even when empty, so an
    // empty threadId travels as "" and is not left out.
    auto call = status({userId, language, threadId, algorithm});
    try {
        // The task keeps an error thrown in status() and throws it again at co_await. The await
        // therefore has to stand inside the try block, although the call was made before it.
        co_return co_await std::move(call);
    } catch (...) {
        log->error(QStringLiteral("error"), std::current_exception());
        // A bare throw passes on the same exception with its type, so callers can still tell the
        // errors apart. The other request forms do likewise.
        throw;
    }
}

QCoro::Task<std::optional<ProfileResponse>> LinkerService::profileRequest(
    QString userId, QString language, QString threadId, QString algorithm)
{
    auto call = profile({userId, language, threadId, algorithm});
    try {
        co_return co_await std::move(call);
    } catch (...) {
        logFailure(QStringLiteral("ProfileRequest Error: "), std::current_exception());
        throw;
    }
}

QCoro::Task<std::optional<WelcomeResponse>> LinkerService::welcomeRequest(QString userId, QString companyId)
{
    log->info(QStringLiteral("WelcomeRequest userId: %1 companyId: %2").arg(userId, companyId));
    auto call = welcome({userId, companyId});
    try {
        co_return co_await std::move(call);
    } catch (...) {
        logFailure(QStringLiteral("WelcomeRequest Error: "), std::current_exception());
        throw;
    }
}

QCoro::Task<std::optional<InviteResponse>> LinkerService::inviteRequest(QString wId, QString origin,
    QString userId, QString messengerId, QLocale language, QString threadId,
    QMap<QString, AnyCodable> visitorAttributes)
{
    // The locale is logged by its name, such as en_US, while the body sends it as an object. The
    // visitor attributes are first made a JSON object, so that the mask can work on them.
    log->info(QStringLiteral("InviteRequest\n wId: ") + wId + QStringLiteral("\n origin: ") + origin
        + QStringLiteral("\n userId: ") + userId + QStringLiteral("\n messengerId: ") + messengerId
        + QStringLiteral("\n language: ") + language.name() + QStringLiteral("\n threadId: ") + threadId
        + QStringLiteral("\n visitorAttributes: ")
        + dictionaryDescription(SecretMask::maskJSON(mivora::dictionary(visitorAttributes)).as_object()));
    // Must stay after the log call, since language and visitorAttributes are moved from here. The
    // values again follow the field order of InviteBody.
    auto call = invite(
        {wId, origin, userId, messengerId, std::move(language), threadId, std::move(visitorAttributes)});
    try {
        co_return co_await std::move(call);
    } catch (...) {
        logFailure(QStringLiteral("InviteRequest Error: "), std::current_exception());
        throw;
    }
}

QCoro::Task<WidgetSettings> LinkerService::widgetSettingsRequest(QString clientKey, QString type)
{
    log->info(QStringLiteral("WidgetSettingsRequest clientKey: %1, type: %2").arg(clientKey, type));
    auto call = widgetSettings({clientKey, type});
    try {
        // The error for an empty settings answer, thrown in widgetSettings(), also arrives here
        // and is logged like a failed transfer.
        co_return co_await std::move(call);
    } catch (...) {
        logFailure(QStringLiteral("WidgetSettingsRequest Error: "), std::current_exception());
        throw;
    }
}

Factory<LinkerService> keys::linkerService(Container &container)
{
    // Registers under this function's own name through __func__, so renaming the function changes
    // that name. The factory hands out the instance of shared(), so injected users and direct
    // callers of shared() work with the same object.
    return container.makeFactory<LinkerService>(__func__, [] { return LinkerService::shared(); }).singleton();
}

} // namespace mivora

#include "moc_LinkerService.cpp"
