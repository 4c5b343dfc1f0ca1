/*
 * Carries one chat user as a value and converts it to JSON for the keychain record, to a keyed map
 * for archives and to masked text for the log. A new push token goes from setPushToken, which
 * builds a changed copy, to saveCurrentUser, which encodes it and writes it under the account that
 * loadCurrentUser reads. Saving needs the shared entry object and an app group identifier to be in
 * place first. Its failures come back as a ClientError, while a record that cannot be loaded gives
 * no value.
 */
#include "sdk/UserCredentials.h"

#include "logging/SUILoggerService.h"
#include "logging/SecretMask.h"
#include "persistence/Keychain.h"
#include "sdk/ChatClientConfig.h"
#include "sdk/MivoraChatProvider.h"
#include "json/Coding.h"
#include "json/Decoder.h"
#include "json/Encoder.h"
#include "json/Reflection.h"

#include <QVariantMap>

namespace mivora {
namespace {

ChatLogger &log()
{
    return *sharedLoggerService().keychain;
}

std::optional<QString> maskedToken(const std::optional<QString> &token)
{
    // An absent token stays absent, so the log still shows whether there was one.
    return token ? std::optional<QString>(SecretMask::mask(*token)) : std::nullopt;
}

} // namespace

UserCredentials::UserCredentials(QString id, std::optional<QString> deviceToken, std::optional<QString> name,
    std::optional<QUrl> avatarURL)
    : m_id(std::move(id))
    , m_deviceToken(std::move(deviceToken))
    , m_name(std::move(name))
    , m_avatarURL(std::move(avatarURL))
{ }

QString UserCredentials::currentUserAccount()
{
    // The same key also names the user id in the app group's defaults that a notification tap
    // reads, so changing it affects both stores.
    return ChatClientConfig::currentUserIdRegisteredForPushKey();
}

QString UserCredentials::dictionaryDescription() const
{
    const std::optional<QString> avatar
        = m_avatarURL ? std::optional<QString>(m_avatarURL->toString(QUrl::FullyEncoded)) : std::nullopt;
    return QStringLiteral("[\"id\": %1, \"deviceToken\": %2, \"name\": %3, \"avatarURL\": %4]")
        .arg(describeValue(std::optional(m_id)), describeValue(maskedToken(m_deviceToken)),
            describeValue(m_name), describeValue(avatar));
}

std::optional<ClientError> UserCredentials::setPushToken(const std::optional<QString> &token) const
{
    if (!token) {
        log().info(QStringLiteral("Push token is nil"));
        // No error here does not mean a record was written: one stored earlier, with its token,
        // stays.
        return std::nullopt;
    }
    log().info(QStringLiteral("Push token: ") + SecretMask::mask(*token));
    // The whole record is replaced by this object's fields, not merged with the stored one.
    const UserCredentials updated(m_id, token, m_name, m_avatarURL);
    std::optional<ClientError> failure = saveCurrentUser(updated);
    if (!failure)
        log().info(QStringLiteral("Updated user credentials: ") + updated.dictionaryDescription());
    return failure;
}

std::optional<ClientError> UserCredentials::saveCurrentUser(const UserCredentials &user)
{
    const auto fail = [&user](const QString &cause) {
        log().error(cause + QStringLiteral(": ") + user.dictionaryDescription());
        return ClientError(cause);
    };
    QByteArray bytes;
    try {
        bytes = JSONEncoder().encode(user);
    } catch (...) {
        log().error(QStringLiteral("Failed to encode user: ") + user.dictionaryDescription(),
            std::current_exception());
        return ClientError(std::current_exception());
    }
    // Every check comes before the write, so an early return leaves the existing record untouched.
    if (!MivoraChatProvider::defaultValue())
        return fail(QStringLiteral("User credentials not stored: no SDK entry object"));
    if (!ChatClientConfig::applicationGroupIdentifier())
        return fail(QStringLiteral("User credentials not stored: no app group identifier"));
    KeychainWrapper &keychain = Keychain::sharedKeychainWrapper();
    if (!keychain.set(bytes, currentUserAccount()))
        return fail(QStringLiteral("User credentials not stored: ") + keychain.writeFailureReason());
    return std::nullopt;
}

std::optional<UserCredentials> UserCredentials::loadCurrentUser()
{
    const std::optional<QByteArray> bytes = Keychain::sharedKeychainWrapper().data(currentUserAccount());
    if (!bytes) {
        log().error(QStringLiteral("Failed to load user credentials"));
        return std::nullopt;
    }
    std::optional<UserCredentials> user;
    try {
        // A decoding error leaves user empty, and the unreadable item stays in the keychain.
        user = JSONDecoder().decode<UserCredentials>(*bytes);
    } catch (...) { }
    log().info(QStringLiteral("Loaded user credentials: ")
        + (user ? user->dictionaryDescription() : QStringLiteral("[:]")));
    return user;
}

UserCredentials UserCredentials::decode(const Decoder &decoder)
{
    const KeyedDecodingContainer container = decoder.container();
    // Only the identifier is decoded strictly; when it is missing, the exception leaves this
    // method and loadCurrentUser turns it into no value.
    return UserCredentials(container.decode<QString>("id"),
        decodeField<Nullable<QString>>(container, "deviceToken"),
        decodeField<Nullable<QString>>(container, "name"),
        decodeField<Nullable<QUrl>>(container, "avatarURL"));
}

void UserCredentials::encode(Encoder &encoder) const
{
    KeyedEncodingContainer container = encoder.container();
    container.encode("id", m_id);
    encodeField(container, "deviceToken", Nullable<QString>(m_deviceToken));
    encodeField(container, "name", Nullable<QString>(m_name));
    encodeField(container, "avatarURL", Nullable<QUrl>(m_avatarURL));
}

void UserCredentials::encodeArchive(QDataStream &stream) const
{
    QVariantMap map;
    map.insert(QStringLiteral("id"), m_id);
    // An absent value gets no key here, whereas the JSON form writes null: a user with only an id
    // gives a map of one entry against four JSON members.
    if (m_deviceToken)
        map.insert(QStringLiteral("deviceToken"), *m_deviceToken);
    if (m_name)
        map.insert(QStringLiteral("name"), *m_name);
    if (m_avatarURL)
        map.insert(QStringLiteral("avatarURL"), *m_avatarURL);
    stream << map;
}

std::optional<UserCredentials> UserCredentials::decodeArchive(QDataStream &stream)
{
    QVariantMap map;
    stream >> map;
    if (stream.status() != QDataStream::Ok)
        return std::nullopt;
    // Tells a wrong type from a missing key, as both make member return nothing. Without "name"
    // the user still reads; with "name" holding the number 7 the whole archive is refused.
    bool wrongKind = false;
    const auto member
        = [&map, &wrongKind](const QString &key, QMetaType::Type type) -> std::optional<QVariant> {
        const auto it = map.constFind(key);
        if (it == map.constEnd())
            return std::nullopt;
        // The type must match exactly, because toString below would quietly turn 7 into "7".
        if (it->metaType().id() != type) {
            wrongKind = true;
            return std::nullopt;
        }
        return *it;
    };
    const std::optional<QVariant> id = member(QStringLiteral("id"), QMetaType::QString);
    const std::optional<QVariant> token = member(QStringLiteral("deviceToken"), QMetaType::QString);
    const std::optional<QVariant> name = member(QStringLiteral("name"), QMetaType::QString);
    const std::optional<QVariant> avatar = member(QStringLiteral("avatarURL"), QMetaType::QUrl);
    // Tested after all four lookups, since each of them can set the flag.
    if (!id || wrongKind)
        return std::nullopt;
    const auto text = [](const std::optional<QVariant> &value) {
        return value ? std::optional<QString>(value->toString()) : std::nullopt;
    };
    return UserCredentials(id->toString(), text(token), text(name),
        avatar ? std::optional<QUrl>(avatar->toUrl()) : std::nullopt);
}

} // namespace mivora
