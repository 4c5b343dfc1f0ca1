#pragma once

// The values of our notification layer (what the desktop's notification
// service and the in-memory centre schedule and report): content, triggers,
// requests and the user's responses. Plain values; any thread.

#include "core/Export.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QUrl>
#include <QVariantMap>

#include <exception>
#include <optional>
#include <variant>

namespace mivora {

struct NotificationAttachment
{
    QString identifier;
    QUrl url;
    friend bool operator==(const NotificationAttachment &, const NotificationAttachment &) = default;
};

// How strongly a notification interrupts (raw values as stored by callers).
enum class InterruptionLevel : quint64 { passive = 0, active = 1, timeSensitive = 2, critical = 3 };

struct NotificationContent
{
    QString title;
    QString subtitle;
    QString body;
    QList<NotificationAttachment> attachments;
    std::optional<qint64> badge; // absent: left unset
    QString categoryIdentifier;
    quint64 interruptionLevel = quint64(InterruptionLevel::active);
    QString launchImageName;
    double relevanceScore = 0;
    std::optional<QString> targetContentIdentifier;
    QString threadIdentifier;
    QVariantMap userInfo;
    std::optional<QString> filterCriteria;
    friend bool operator==(const NotificationContent &, const NotificationContent &) = default;
};

// Fires `timeInterval` seconds after it was added (again and again when repeating).
struct TimeIntervalTrigger
{
    double timeInterval = 0;
    bool repeats = false;
    friend bool operator==(const TimeIntervalTrigger &, const TimeIntervalTrigger &) = default;
};

// Parts of a date and time; absent parts match any value.
struct MIVORA_EXPORT DateComponents
{
    std::optional<int> year, month, day, hour, minute, second;
    std::optional<QTimeZone> timeZone; // absent: the local time zone

    // Every part of `date` in `timeZone`.
    static DateComponents of(const QDateTime &date, const QTimeZone &timeZone);
    // The date that all parts name; absent when one of year, month, day is missing or invalid.
    std::optional<QDateTime> date() const;
    // The first moment after `after` whose parts match (seconds resolution,
    // searched up to eight years ahead); absent when none does.
    std::optional<QDateTime> nextDate(const QDateTime &after) const;
    friend bool operator==(const DateComponents &, const DateComponents &) = default;
};

// Fires when the date and time match its components.
struct CalendarTrigger
{
    DateComponents dateComponents;
    bool repeats = false;
    friend bool operator==(const CalendarTrigger &, const CalendarTrigger &) = default;
};

// A circular region; location triggers never fire here (no location service).
struct CircularRegion
{
    double latitude = 0;
    double longitude = 0;
    double radius = 0;
    QString identifier;
    friend bool operator==(const CircularRegion &, const CircularRegion &) = default;
};

struct LocationTrigger
{
    CircularRegion region;
    bool repeats = false;
    friend bool operator==(const LocationTrigger &, const LocationTrigger &) = default;
};

using NotificationTrigger = std::variant<TimeIntervalTrigger, CalendarTrigger, LocationTrigger>;

// Whether the trigger fires again after it has fired.
inline bool repeats(const NotificationTrigger &trigger)
{
    return std::visit([](const auto &kind) { return kind.repeats; }, trigger);
}

struct NotificationRequest
{
    QString identifier;
    NotificationContent content;
    std::optional<NotificationTrigger> trigger; // absent: delivered at once
    friend bool operator==(const NotificationRequest &, const NotificationRequest &) = default;
};

// What the user did with a delivered notification.
struct NotificationResponse
{
    NotificationRequest request;
    QString actionIdentifier;

    // The user opened the notification itself.
    static QString defaultActionIdentifier() { return QStringLiteral("default"); }
    // The user dismissed it.
    static QString dismissActionIdentifier() { return QStringLiteral("dismiss"); }
};

// A centre refused a request or could not reach the notification service.
class MIVORA_EXPORT NotificationError : public std::exception
{
public:
    explicit NotificationError(QString message);
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// Throws NotificationError for a trigger no centre accepts: an interval of 0
// or less, a repeating interval under 60 seconds, an empty identifier.
MIVORA_EXPORT void validateNotificationRequest(const NotificationRequest &request);

} // namespace mivora
