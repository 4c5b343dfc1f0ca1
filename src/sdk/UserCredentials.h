#pragma once

#include "core/Export.h"
#include "network/ClientError.h"

#include <QDataStream>
#include <QString>
#include <QUrl>

#include <optional>

namespace mivora {

class Decoder;
class Encoder;

// The chatting user as the host app supplies it: identifier, the push token
// registered for that user, a display name and an avatar address. Immutable: a
// new token means a new value (configurations hold it by shared pointer).
//
// JSON form: {"id", "deviceToken", "name", "avatarURL"}, all four written, an
// absent value as null; reading needs "id" as text, the others may be missing
// or null. The keyed archive form (KeychainArchivable) holds the same keys as a
// keyed map; an archive without a text "id", or with a value of the wrong kind,
// reads as nothing.
//
// The current-user record is one keychain item of the chat's keychain wrapper
// under the account "currentUserIdRegisteredForPush", holding the JSON form.
// Every line is logged on the keychain logger; the push token is masked in all
// of them. Any thread (the keychain calls are synchronous).
class MIVORA_EXPORT UserCredentials
{
public:
    explicit UserCredentials(QString id, std::optional<QString> deviceToken = std::nullopt,
        std::optional<QString> name = std::nullopt, std::optional<QUrl> avatarURL = std::nullopt);

    const QString &id() const { return m_id; }
    const std::optional<QString> &deviceToken() const { return m_deviceToken; }
    const std::optional<QString> &name() const { return m_name; }
    const std::optional<QUrl> &avatarURL() const { return m_avatarURL; }

    // The keychain account of the current-user record.
    static QString currentUserAccount();

    // ["id": Optional("…"), "deviceToken": …, "name": …, "avatarURL": …] with the
    // token masked; what the log lines print.
    QString dictionaryDescription() const;

    // Records a new push token: logs it (masked), saves a copy of this user
    // carrying it as the current-user record, and logs the new record. This
    // value stays as it was. Without a token: logs "Push token is nil" and
    // saves nothing. Returns why the record was not stored, if it was not.
    std::optional<ClientError> setPushToken(const std::optional<QString> &token) const;

    // Stores the user as the current-user record. Needs a shared SDK entry
    // object and an app-group identifier; returns (and logs) why nothing was
    // stored otherwise, or when the keychain refused the write.
    static std::optional<ClientError> saveCurrentUser(const UserCredentials &user);
    // The current-user record; nothing (after an error line) when there is
    // none, nothing (after an info line with an empty map) when it does not read.
    static std::optional<UserCredentials> loadCurrentUser();

    static UserCredentials decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;

    static QString archiveClassName() { return QStringLiteral("UserCredentials"); }
    void encodeArchive(QDataStream &stream) const;
    static std::optional<UserCredentials> decodeArchive(QDataStream &stream);

    friend bool operator==(const UserCredentials &, const UserCredentials &) = default;

private:
    QString m_id;
    std::optional<QString> m_deviceToken;
    std::optional<QString> m_name;
    std::optional<QUrl> m_avatarURL;
};

} // namespace mivora
