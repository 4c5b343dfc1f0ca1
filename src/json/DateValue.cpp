#include "json/DateValue.h"

#include "core/Iso8601.h"

#include <cmath>

namespace mivora {

QDateTime ISO8601Strategy::decode(const QString &text)
{
    if (const std::optional<QDateTime> date = Iso8601::fromString(text))
        return *date;
    throw DecodingError::dataCorrupted({{},
        QStringLiteral("Cannot parse %1: it is no ISO 8601 date such as 2024-05-01T12:34:56Z.").arg(text),
        {}});
}

QString ISO8601Strategy::encode(const QDateTime &date)
{
    if (!date.isValid())
        return QString();
    // Whole seconds, rounded down, in UTC: the writer's "...:56.000Z" without ".000".
    const qint64 msecs = date.toMSecsSinceEpoch();
    const qint64 seconds = msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
    char buffer[Iso8601::maxLength];
    const int length = Iso8601::write(seconds * 1000, 0, buffer);
    // The text ends with ".000Z".
    const int cut = length - 5;
    QString text = QString::fromLatin1(buffer, cut);
    text += u'Z';
    return text;
}

QDateTime TimestampStrategy::decode(double seconds)
{
    // Milliseconds must fit a qint64 (beyond it llround has no answer); NaN fails the test too.
    constexpr double limit = 9.2e18;
    const double msecs = seconds * 1000.0;
    if (!(std::fabs(msecs) < limit))
        throw DecodingError::dataCorrupted(
            {{}, QStringLiteral("Seconds since 1970 out of a date's range: %1").arg(seconds), {}});
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(msecs)), Qt::UTC);
    if (!date.isValid())
        throw DecodingError::dataCorrupted(
            {{}, QStringLiteral("Seconds since 1970 out of a date's range: %1").arg(seconds), {}});
    return date;
}

double TimestampStrategy::encode(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0;
}

} // namespace mivora
