/*
 * Holds the values of one chat configuration and, as a side effect of building one, rewrites
 * process-wide state: the app group, the local-storage folder derived from it and the push token
 * on the stored user record. fromStrings goes through the same constructor, so both ways of
 * building have these effects. The folder is cached behind a mutex: setting the group replaces it,
 * the first read fills it if need be, and a host can override it.
 */
#include "sdk/ChatClientConfig.h"

#include "core/Urls.h"
#include "logging/SUILoggerService.h"
#include "network/ChatClientError.h"
#include "persistence/ApplicationGroup.h"
#include "sdk/AppGroupContainer.h"

#include <mutex>

namespace mivora {
namespace {

std::mutex folderLock;
// The outer optional tells whether a value was set, the inner one whether there is a folder, so a
// result of "no folder" is cached too and not looked up again.
std::optional<std::optional<QUrl>> folder; // computed on first use

// An absent token leaves the stored one as it is; it does not clear it.
void recordPushToken(const std::optional<QString> &token)
{
    if (!token)
        return;
    if (const std::optional<UserCredentials> stored = UserCredentials::loadCurrentUser())
        stored->setPushToken(token);
}

} // namespace

ChatClientConfig::ChatClientConfig(APIKey apiKey, std::optional<QString> applicationGroupIdentifier,
    std::shared_ptr<const UserCredentials> user, std::optional<QString> currentUserIdRegisteredForPush)
    : m_apiKey(std::move(apiKey))
    , m_userCredentials(std::move(user))
    , m_baseURL(BaseURL::default_())
{
    Q_ASSERT(m_userCredentials);
    // The group belongs to the process, so the configuration built last decides it for the others
    // too.
    setApplicationGroupIdentifier(std::move(applicationGroupIdentifier));
    recordPushToken(currentUserIdRegisteredForPush);
}

ChatClientConfig ChatClientConfig::fromStrings(const QString &apiKeyString,
    std::optional<QString> applicationGroupIdentifier, const QString &userId,
    std::optional<QString> currentUserIdRegisteredForPush)
{
    APIKey key(apiKeyString);
    // The token is copied here because the next statement still needs it; moving it already would
    // pass on a moved-from value.
    auto user = std::make_shared<const UserCredentials>(userId, currentUserIdRegisteredForPush);
    return ChatClientConfig(std::move(key), std::move(applicationGroupIdentifier), std::move(user),
        std::move(currentUserIdRegisteredForPush));
}

void ChatClientConfig::setUserCredentials(std::shared_ptr<const UserCredentials> userCredentials)
{
    Q_ASSERT(userCredentials);
    m_userCredentials = std::move(userCredentials);
}

std::optional<QString> ChatClientConfig::userHash() const
{
    // Key "k1" and user "u7" give "k1-ru-ep-u7"; the optional is never empty.
    return m_apiKey.key() + QStringLiteral("-ru-ep-") + m_userCredentials->id();
}

std::optional<QString> ChatClientConfig::applicationGroupIdentifier()
{
    return ApplicationGroup::identifier();
}

void ChatClientConfig::setApplicationGroupIdentifier(std::optional<QString> identifier)
{
    ApplicationGroup::configure(identifier);
    // Worked out before the lock is taken, so the lookup and its error logging do not run under
    // the mutex.
    std::optional<QUrl> url = localStorageFolderURL(identifier);
    std::lock_guard lock(folderLock);
    folder = std::move(url);
}

std::optional<QUrl> ChatClientConfig::localStorageFolderURL()
{
    {
        std::lock_guard lock(folderLock);
        if (folder)
            return *folder;
    }
    // Computed unlocked, so another thread may set the folder meanwhile; the second check keeps
    // that value instead of overwriting it.
    std::optional<QUrl> url = localStorageFolderURL(std::nullopt);
    std::lock_guard lock(folderLock);
    if (!folder)
        folder = std::move(url);
    return *folder;
}

void ChatClientConfig::setLocalStorageFolderURL(std::optional<QUrl> url)
{
    std::lock_guard lock(folderLock);
    folder = std::move(url);
}

std::optional<QUrl> ChatClientConfig::localStorageFolderURL(
    const std::optional<QString> &applicationGroupIdentifier)
{
    if (applicationGroupIdentifier) {
        // The appended slash marks a directory, so QUrl resolves relative names inside it rather
        // than beside it.
        if (const std::optional<QString> container = appGroupContainerPath(*applicationGroupIdentifier))
            return QUrl::fromLocalFile(*container + u'/');
        sharedLoggerService().global->error(QStringLiteral("Chat is configured to use the App Group: ")
                + *applicationGroupIdentifier
                + QStringLiteral(" but the target seems to be not configured correctly"),
            std::make_exception_ptr(ChatClientError::appGroupNotConfigured()));
    }
    const QUrl documents = urls::documents();
    return documents.isEmpty() ? std::nullopt : std::optional<QUrl>(documents);
}

QString ChatClientConfig::currentUserIdRegisteredForPush()
{
    const std::optional<UserCredentials> stored = UserCredentials::loadCurrentUser();
    return stored ? stored->deviceToken().value_or(QString()) : QString();
}

void ChatClientConfig::setCurrentUserIdRegisteredForPush(const QString &token)
{
    recordPushToken(token);
}

QString ChatClientConfig::currentUserIdRegisteredForPushKey()
{
    return QStringLiteral("currentUserIdRegisteredForPush");
}

} // namespace mivora
