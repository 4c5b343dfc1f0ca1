/*
 * Turns an endpoint case and its record into the URL, the JSON members and the log text of one
 * call. url() appends the fixed path to the REST base, then adds one path segment from the record
 * where the case has one, then the query, and gives nothing as soon as a segment cannot be added.
 * Cases with a body carry nothing of their record in the URL; it travels through dictionary()
 * instead. m_case and the type held in m_record must agree, because std::get throws on a mismatch;
 * the static factories in the header pair them.
 */
#include "network/LinkerAPI.h"

#include "core/Urls.h"
#include "logging/ChatLogger.h"
#include "logging/SUILoggerService.h"
#include "logging/SecretMask.h"
#include "network/BaseURL.h"
#include "json/EncodableConveniences.h"
#include "json/ValueDescription.h"

#include <boost/json/serialize.hpp>

namespace mivora {

namespace {

// The plain text of a query value: a text as it is, anything else as JSON.
QString queryValue(const boost::json::value &value)
{
    // Serializing a text would keep its JSON quotes, so it is copied by length instead. A number 5
    // becomes 5 and true becomes true.
    if (value.is_string())
        return QString::fromUtf8(value.get_string().data(), qsizetype(value.get_string().size()));
    return QString::fromStdString(boost::json::serialize(value));
}

// One query item per member of the record's JSON form, but `excluded`.
QList<QueryItem> queryItemsOf(const boost::json::object &members, QLatin1String excluded = {})
{
    QList<QueryItem> items;
    // A boost::json::object iterates in insertion order, so the items keep the order in which the
    // record's fields were written.
    for (const auto &member : members) {
        const QString name = QString::fromUtf8(member.key().data(), qsizetype(member.key().size()));
        if (!excluded.isEmpty() && name == excluded)
            continue;
        items.append({name, queryValue(member.value())});
    }
    return items;
}

// `url` with the record's query items; when that gives no URL, the URL text
// with the one item `name` appended by hand (logged as a failure).
std::optional<QUrl> withQueryOrFallback(
    const QUrl &url, const boost::json::object &members, QLatin1String name, const QString &value)
{
    // "ownerId" is left out because threads already carries it as a path segment. For ownerId "o1"
    // and algorithm "x" only algorithm=x becomes a query item.
    if (std::optional<QUrl> result
        = urls::appendingQuery(url, queryItemsOf(members, QLatin1String("ownerId"))))
        return result;
    keys::network()()->error(QStringLiteral("Failed to generate url for LinkerAPI \n")
        + SecretMask::maskUrl(url) + QStringLiteral(" \n for Query: \n") + dictionaryDescription(members));
    // Carries the one named item and no other member. For threads the text ends in
    // threads/o1?&algorithm=x, with the "&" standing before the first item. The text is parsed
    // again, so the result can still be nothing.
    return urls::fromString(url.toString(QUrl::FullyEncoded) + QStringLiteral("?&")
        + urls::encodeQuery({{QString(name), value}}));
}

} // namespace

QString LinkerAPI::path() const
{
    switch (m_case) {
    case Case::status:
        return QStringLiteral("linking/status");
    case Case::welcome:
        return QStringLiteral("widget/chat/welcome");
    case Case::invite:
        return QStringLiteral("linking/invite");
    case Case::threads:
        return QStringLiteral("threads");
    case Case::sessions:
        return QStringLiteral("sessions");
    case Case::profile:
        return QStringLiteral("user/get");
    case Case::settings:
        return QStringLiteral("widget/v3/settings/");
    }
    return {};
}

std::optional<QUrl> LinkerAPI::url() const
{
    return url(BaseURL::default_().restAPIBaseURL());
}

std::optional<QUrl> LinkerAPI::url(const QUrl &restBase) const
{
    QUrl url = urls::appendingPath(restBase, path());
    // Both ProfileBody cases hold the same variant type, so the choice has to go by m_case and not
    // by the type in m_record.
    switch (m_case) {
    case Case::status:
    case Case::invite:
    case Case::profile:
        return url;
    case Case::welcome:
        // The qualified name is needed here and below: inside the class, plain dictionary would
        // find the member function and hide the free one.
        urls::appendQuery(url, queryItemsOf(mivora::dictionary(std::get<WelcomeQuery>(m_record))));
        return url;
    case Case::threads: {
        const auto &query = std::get<ThreadsQuery>(m_record);
        const std::optional<QUrl> owner = urls::appendingPathSegment(url, query.ownerId);
        if (!owner)
            return std::nullopt;
        return withQueryOrFallback(
            *owner, mivora::dictionary(query), QLatin1String("algorithm"), query.algorithm);
    }
    case Case::sessions: {
        const auto &query = std::get<SessionsQuery>(m_record);
        const std::optional<QUrl> user = urls::appendingPathSegment(url, query.userId);
        if (!user)
            return std::nullopt;
        // Listed by hand because the record's JSON form does not fit: there the client key is
        // itself named "ownerId", which the shared helper drops, and userId would appear again
        // although it is already in the path.
        return urls::appendingQuery(*user,
            {{QStringLiteral("ownerId"), query.clientKey}, {QStringLiteral("algorithm"), query.algorithm}});
    }
    case Case::settings: {
        const auto &query = std::get<WidgetSettingsQuery>(m_record);
        const std::optional<QUrl> key = urls::appendingPathSegment(url, query.clientKey);
        if (!key)
            return std::nullopt;
        return withQueryOrFallback(*key, mivora::dictionary(query), QLatin1String("type"), query.type);
    }
    }
    return std::nullopt;
}

std::optional<QString> LinkerAPI::absoluteString() const
{
    if (const std::optional<QUrl> assembled = url())
        return assembled->toString(QUrl::FullyEncoded);
    return std::nullopt;
}

boost::json::object LinkerAPI::dictionary() const
{
    return std::visit([](const auto &record) { return checkedDictionary(record); }, m_record);
}

QString LinkerAPI::debugDescription() const
{
    // Indexed by the numeric value of m_case, so the entries must stay in the order of enum Case.
    // A case added or moved there needs the same change here.
    static const char *const names[] = {"status(body: ", "welcome(query: ", "invite(body: ",
        "threads(query: ", "sessions(query: ", "profile(body: ", "settings(query: "};
    const boost::json::object members
        = std::visit([](const auto &record) { return mivora::dictionary(record); }, m_record);
    return QLatin1String(names[int(m_case)]) + dictionaryDescription(members) + u')';
}

} // namespace mivora
