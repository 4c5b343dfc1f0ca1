/*
 * Turns one chat's connection parameters into connect parameters for the socket, a JSON copy for
 * the keychain and a masked description for logs. The JSON and log forms share the keys written by
 * encode(), and decode() reads the same keys back. httpQuery() builds its own map and adds values
 * from the current connection settings. A new field therefore has to be added to default_(),
 * httpQuery(), encode() and decode() separately.
 */
#include "session/SocketQuery.h"

#include "core/NumberText.h"
#include "logging/LogEvent.h"
#include "logging/SUILoggerService.h"
#include "persistence/Keychain.h"
#include "session/ConnectionSettings.h"
#include "session/LogMasking_p.h"
#include "json/EncodableConveniences.h"
#include "json/ValueDescription.h"

#include <boost/json/serialize.hpp>

namespace mivora {

SocketQuery::SocketQuery(Fields fields)
{
    default_(std::move(fields));
}

void SocketQuery::default_(Fields fields)
{
    companyId = std::move(fields.companyId);
    languageCode = std::move(fields.languageCode);
    threadId = std::move(fields.threadId);
    // From here on an absent user and an empty user id are the same thing.
    userId = fields.userId.value_or(QString());
    sessionId = std::move(fields.sessionId);
    timestamp = fields.timestamp;
    channel = std::move(fields.channel);
}

QMap<QString, QString> SocketQuery::httpQuery() const
{
    // Read once, so the referrer, prefix and visitor attributes come from the same snapshot.
    const ConnectionSettings settings = ConnectionSettings::current();
    // The map sorts by key, so the order of the inserts below has no effect on the order of the
    // parameters.
    QMap<QString, QString> query;
    query.insert(QStringLiteral("wId"), companyId);
    query.insert(QStringLiteral("referrer"), settings.referrer);
    query.insert(QStringLiteral("language"), languageCode.value_or(QStringLiteral("ru")));
    query.insert(QStringLiteral("threadId"), threadId);
    if (sessionId)
        query.insert(QStringLiteral("sessionId"), *sessionId);
    // Sent even when empty, unlike the optional values, which are left out.
    query.insert(QStringLiteral("userHash"), userId);
    if (timestamp)
        query.insert(QStringLiteral("timestamp"), roundTripText(*timestamp));
    if (channel)
        query.insert(QStringLiteral("channel"), *channel);
    query.insert(QStringLiteral("domainPrefix"), settings.domainPrefix);
    query.insert(QStringLiteral("visitorAttributes"),
        QString::fromStdString(boost::json::serialize(settings.visitorAttributes)));
    return query;
}

QUrlQuery SocketQuery::urlQuery() const
{
    QUrlQuery items;
    const QMap<QString, QString> query = httpQuery();
    for (auto it = query.cbegin(); it != query.cend(); ++it)
        items.addQueryItem(it.key(), it.value());
    return items;
}

bool SocketQuery::store() const
{
    const auto logFailure = [](const QString &reason) {
        sharedLoggerService().global->error(QStringLiteral("Query STORE ERROR! \n ") + reason);
    };
    QByteArray data;
    try {
        data = jsonData(*this);
    } catch (const Error &error) {
        logFailure(error.localizedDescription());
        throw;
    }
    KeychainWrapper &keychain = Keychain::sharedKeychainWrapper();
    // The key holds the thread alone, so a query for the same thread with another user or company
    // overwrites this copy.
    if (keychain.set(data, Keychain::Keys::socketQuery(threadId).rawValue()))
        return true;
    logFailure(keychain.writeFailureReason());
    return false;
}

boost::json::object SocketQuery::loggedDictionary() const
{
    // Masks a freshly built object; the query itself, its stored copy and httpQuery() keep the
    // real values.
    return logmask::maskedObject(dictionary(*this));
}

QString SocketQuery::loggedDescription() const
{
    return dictionaryDescription(loggedDictionary());
}

SocketQuery SocketQuery::decode(const Decoder &decoder)
{
    try {
        const KeyedDecodingContainer container = decoder.container();
        // The initialisers run from top to bottom, so the first key that fails ends the reading.
        // Each field is set explicitly, which overrides the defaults of Fields: an absent
        // "language" stays absent here, and httpQuery() puts in "ru" later, while an absent
        // "channel" is not sent at all.
        return SocketQuery(Fields {
            .companyId = container.decode<QString>("wId"),
            .languageCode = container.decodeIfPresent<QString>("language"),
            .threadId = container.decodeIfPresent<QString>("threadId").value_or(QString()),
            .userId = container.decodeIfPresent<QString>("userHash").value_or(QString()),
            .sessionId = container.decodeIfPresent<QString>("sessionId"),
            .timestamp = container.decodeIfPresent<double>("timestamp"),
            .channel = container.decodeIfPresent<QString>("channel"),
        });
    } catch (...) {
        sharedLoggerService().socket->error(
            QStringLiteral("Unable to decode SocketQuery: ") + describeError(std::current_exception()),
            std::current_exception());
        throw;
    }
}

// A key that cannot be written ends the writing; the keys before it stand.
void SocketQuery::encode(Encoder &encoder) const
{
    KeyedEncodingContainer container = encoder.container();
    try {
        container.encode("wId", companyId);
        container.encode("userHash", userId);
        // An absent optional writes no key, so decode() reads it back as absent.
        container.encodeIfPresent("language", languageCode);
        container.encode("threadId", threadId);
        container.encodeIfPresent("sessionId", sessionId);
        container.encodeIfPresent("timestamp", timestamp);
        container.encodeIfPresent("channel", channel);
    } catch (...) {
        sharedLoggerService().global->error(
            QStringLiteral("Unable to encode SocketQuery: ") + describeError(std::current_exception()),
            std::current_exception());
    }
}

} // namespace mivora
