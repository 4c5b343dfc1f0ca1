/*
 * Replaces secret texts by their length, so that output still shows a value was present.
 * isSecretName() decides by name and mask() makes the replacement; maskUrl() and maskJSON()
 * combine the two over each named value they walk.
 */
#include "logging/SecretMask.h"

#include <QUrlQuery>

namespace mivora {

QString SecretMask::mask(QStringView secret)
{
    if (secret.isEmpty())
        return {};
    return QStringLiteral("***(%1)").arg(secret.size());
}

QString SecretMask::maskAuthorization(QStringView value)
{
    const QStringView trimmed = value.trimmed();
    const qsizetype space = trimmed.indexOf(QLatin1Char(' '));
    // A value without a space has no scheme to keep, so the whole text is masked.
    if (space <= 0)
        return mask(trimmed);
    // For "Bearer abcd" the space is at 6: "Bearer " is kept and the rest becomes "***(4)".
    return trimmed.left(space + 1).toString() + mask(trimmed.mid(space + 1).trimmed());
}

bool SecretMask::isSecretName(QStringView name)
{
    return name.compare(QLatin1String("authorization"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("userHash"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("secret"), Qt::CaseInsensitive) == 0
        || name.contains(QLatin1String("token"), Qt::CaseInsensitive);
}

QString SecretMask::maskUrl(const QUrl &url)
{
    if (!url.hasQuery())
        return url.toString();
    QUrlQuery query(url);
    QUrlQuery masked;
    // Values are decoded before masking, so the length counts characters and not percent escapes:
    // "%41%42" gives "***(2)".
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded))
        masked.addQueryItem(name, isSecretName(name) ? mask(value) : value);
    QUrl copy = url;
    copy.setQuery(masked);
    return copy.toString();
}

boost::json::value SecretMask::maskJSON(boost::json::value value)
{
    if (boost::json::object *members = value.if_object()) {
        for (auto &member : *members) {
            const QString name = QString::fromUtf8(member.key().data(), qsizetype(member.key().size()));
            if (isSecretName(name) && member.value().is_string()) {
                const boost::json::string &secret = member.value().get_string();
                // The masked text is complete before the assignment replaces the string that
                // `secret` refers to.
                member.value()
                    = mask(QString::fromUtf8(secret.data(), qsizetype(secret.size()))).toStdString();
            } else {
                member.value() = maskJSON(std::move(member.value()));
            }
        }
    } else if (boost::json::array *elements = value.if_array()) {
        for (boost::json::value &element : *elements)
            element = maskJSON(std::move(element));
    }
    return value;
}

} // namespace mivora
