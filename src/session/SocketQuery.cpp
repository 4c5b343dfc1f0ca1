#include "session/SocketQuery.h"

#include "logging/LogEvent.h"
#include "logging/SUILoggerService.h"
#include "persistence/Keychain.h"
#include "session/ConnectionSettings.h"
#include "session/LogMasking_p.h"
#include "json/EncodableConveniences.h"
#include "json/ValueDescription.h"

#include <boost/json/serialize.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace mivora {

namespace {

// The shortest decimal text that reads back as the same double, in positional
// form from 1e-4 up to 2^53 (a whole number keeps ".0": "1700000000.0"),
// else with an exponent ("1e+16", "5e-05").
QString roundTripText(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("nan")
            : value > 0          ? QStringLiteral("inf")
                                 : QStringLiteral("-inf");
    char buffer[40];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view text(buffer, std::size_t(written.ptr - buffer));
    const std::size_t e = text.find('e');
    const bool negative = text.front() == '-';
    std::string digits(text.substr(negative ? 1 : 0, e - (negative ? 1 : 0)));
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int exponent = std::stoi(std::string(text.substr(e + 1)));
    const double magnitude = std::fabs(value);
    if (magnitude != 0 && (magnitude < 1e-4 || magnitude >= 9007199254740992.0)) {
        std::string mantissa = digits.substr(0, 1);
        if (digits.size() > 1)
            mantissa += '.' + digits.substr(1);
        return QString::fromStdString((negative ? "-" : "") + mantissa + (exponent < 0 ? "e-" : "e+")
            + (std::abs(exponent) < 10 ? "0" : "") + std::to_string(std::abs(exponent)));
    }
    std::string whole;
    std::string fraction;
    if (exponent < 0) {
        whole = "0";
        fraction = std::string(std::size_t(-exponent - 1), '0') + digits;
    } else {
        const std::size_t point = std::size_t(exponent) + 1;
        digits.resize(std::max(digits.size(), point), '0');
        whole = digits.substr(0, point);
        fraction = digits.substr(point);
    }
    if (fraction.empty())
        fraction = "0";
    return QString::fromStdString((negative ? "-" : "") + whole + '.' + fraction);
}

} // namespace

SocketQuery::SocketQuery(Fields fields)
{
    default_(std::move(fields));
}

void SocketQuery::default_(Fields fields)
{
    companyId = std::move(fields.companyId);
    languageCode = std::move(fields.languageCode);
    threadId = std::move(fields.threadId);
    userId = fields.userId.value_or(QString());
    sessionId = std::move(fields.sessionId);
    timestamp = fields.timestamp;
    channel = std::move(fields.channel);
}

QMap<QString, QString> SocketQuery::httpQuery() const
{
    const ConnectionSettings settings = ConnectionSettings::current();
    QMap<QString, QString> query;
    query.insert(QStringLiteral("wId"), companyId);
    query.insert(QStringLiteral("referrer"), settings.referrer);
    query.insert(QStringLiteral("language"), languageCode.value_or(QStringLiteral("ru")));
    query.insert(QStringLiteral("threadId"), threadId);
    if (sessionId)
        query.insert(QStringLiteral("sessionId"), *sessionId);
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
    if (keychain.set(data, Keychain::Keys::socketQuery(threadId).rawValue()))
        return true;
    logFailure(keychain.writeFailureReason());
    return false;
}

boost::json::object SocketQuery::loggedDictionary() const
{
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
