#pragma once

#include "core/Export.h"
#include "network/BaseURL.h"
#include "sdk/APIKey.h"
#include "sdk/UserCredentials.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace mivora {

// The configuration of one ChatClient: the company's API key and the user, and
// settings offered to the host app as they stand (base URL, local-storage
// switches, caching limits; the library reads none of them). A value; copies
// share the user object, which is immutable.
//
// The process-wide values (app-group identifier, local-storage folder, the
// stored user's push token) are statics. The app-group identifier is recorded
// in ApplicationGroup (the keychain's access group and the file store's
// folder); its shared container and defaults suite are those of
// AppGroupContainer.h. Build configurations on the GUI thread.
class MIVORA_EXPORT ChatClientConfig
{
public:
    struct ChatChannel
    {
        qint64 lastActiveWatchersLimit = 100;
        qint64 lastActiveMembersLimit = 100;
        qint64 latestMessagesLimit = 5;
        friend bool operator==(const ChatChannel &, const ChatChannel &) = default;
    };
    struct LocalCaching
    {
        ChatChannel chatChannel;
        friend bool operator==(const LocalCaching &, const LocalCaching &) = default;
    };

    // Sets the defaults, stores key and user, makes `applicationGroupIdentifier`
    // the process-wide one (absent clears it) and, given a push token, records
    // it on the stored user record when there is one.
    ChatClientConfig(APIKey apiKey, std::optional<QString> applicationGroupIdentifier,
        std::shared_ptr<const UserCredentials> user, std::optional<QString> currentUserIdRegisteredForPush);
    // The same from texts; the push token becomes the new user's device token.
    static ChatClientConfig fromStrings(const QString &apiKeyString,
        std::optional<QString> applicationGroupIdentifier, const QString &userId,
        std::optional<QString> currentUserIdRegisteredForPush);

    const APIKey &apiKey() const { return m_apiKey; }
    const std::shared_ptr<const UserCredentials> &userCredentials() const { return m_userCredentials; }
    void setUserCredentials(std::shared_ptr<const UserCredentials> userCredentials);
    QString userId() const { return m_userCredentials->id(); }
    // Key, "-ru-ep-", user identifier. A secret: never log it in clear.
    std::optional<QString> userHash() const;

    const BaseURL &baseURL() const { return m_baseURL; }
    void setBaseURL(BaseURL baseURL) { m_baseURL = std::move(baseURL); }
    bool isLocalStorageEnabled() const { return m_isLocalStorageEnabled; }
    void setLocalStorageEnabled(bool enabled) { m_isLocalStorageEnabled = enabled; }
    bool shouldFlushLocalStorageOnStart() const { return m_shouldFlushLocalStorageOnStart; }
    void setShouldFlushLocalStorageOnStart(bool flush) { m_shouldFlushLocalStorageOnStart = flush; }
    const LocalCaching &localCaching() const { return m_localCaching; }
    void setLocalCaching(LocalCaching localCaching) { m_localCaching = localCaching; }

    static std::optional<QString> applicationGroupIdentifier();
    // Also recomputes localStorageFolderURL.
    static void setApplicationGroupIdentifier(std::optional<QString> identifier);
    // First computed without app group (the Documents folder).
    static std::optional<QUrl> localStorageFolderURL();
    static void setLocalStorageFolderURL(std::optional<QUrl> url);
    // The folder rule: the group's shared container, else (after an error line
    // with ChatClientError::appGroupNotConfigured when a group was given) the
    // app-private Documents folder.
    static std::optional<QUrl> localStorageFolderURL(
        const std::optional<QString> &applicationGroupIdentifier);
    // The stored user record's push token, "" without one.
    static QString currentUserIdRegisteredForPush();
    // Records the token on the stored user record; nothing without a record.
    static void setCurrentUserIdRegisteredForPush(const QString &token);
    // The key of the user registered for push in the app group's defaults.
    static QString currentUserIdRegisteredForPushKey();

private:
    APIKey m_apiKey;
    std::shared_ptr<const UserCredentials> m_userCredentials;
    BaseURL m_baseURL;
    bool m_isLocalStorageEnabled = true;
    bool m_shouldFlushLocalStorageOnStart = false;
    LocalCaching m_localCaching;
};

} // namespace mivora
