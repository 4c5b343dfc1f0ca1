#pragma once

#include "core/Export.h"
#include "logging/LogLevel.h"
#include "logging/LogTagging.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QSharedData>
#include <QString>
#include <QUuid>

#include <exception>
#include <functional>
#include <memory>

namespace mivora {

// Where an event was logged, and its tags.
class MIVORA_EXPORT LogMetadata
{
public:
    LogMetadata() = default;
    // `file` must live in constant storage (a source location's file name).
    LogMetadata(const char *file, qint64 line, QList<LogTag> tags = {});

    const char *file = "";
    qint64 line = 0;
    QList<LogTag> tags;

    QString fileText() const { return QString::fromUtf8(file); }
    QStringList tagValues() const;

    // Equal when file texts, lines and tag values are equal.
    bool operator==(const LogMetadata &other) const;
};

MIVORA_EXPORT size_t qHash(const LogMetadata &metadata, size_t seed = 0);

// A log message: a text given at once, or one made when it is first read, by
// a function over values that no longer change (it runs once, on the reading
// thread). Copies share the made text.
class MIVORA_EXPORT LogText
{
public:
    LogText() = default;
    LogText(QString text)
        : m_text(std::move(text))
    { }
    static LogText later(std::function<QString()> make);

    QString text() const;
    // Whether the text is still to be made.
    bool isPending() const;

private:
    struct Later;
    QString m_text;
    std::shared_ptr<Later> m_later;
};

// One recorded log event. Immutable; any thread may copy it.
class MIVORA_EXPORT LogEvent
{
    Q_GADGET
    Q_PROPERTY(QUuid id READ id CONSTANT)
    Q_PROPERTY(QDateTime dateCreated READ dateCreated CONSTANT)
    Q_PROPERTY(int level READ levelValue CONSTANT)
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QString errorDescription READ errorDescription CONSTANT)

public:
    using Metadata = LogMetadata;

    LogEvent() = default;
    // A new event: fresh id, the current date and time.
    LogEvent(LogLevel level, QString message, std::exception_ptr error, Metadata metadata);
    LogEvent(LogLevel level, LogText message, std::exception_ptr error, Metadata metadata);
    // Every field given (events rebuilt from elsewhere, tests).
    LogEvent(QUuid id, QDateTime dateCreated, LogLevel level, QString message, std::exception_ptr error,
        Metadata metadata);

    QUuid id() const { return d_ ? d_->id : QUuid(); }
    QDateTime dateCreated() const { return d_ ? d_->dateCreated : QDateTime(); }
    LogLevel level() const { return d_ ? d_->level : LogLevel::info; }
    QString message() const { return d_ ? d_->message.text() : QString(); }
    // Whether the message is still to be made (LogText::later).
    bool isMessagePending() const { return d_ && d_->message.isPending(); }
    std::exception_ptr error() const { return d_ ? d_->error : std::exception_ptr(); }
    const Metadata &metadata() const;

    bool hasError() const { return d_ && d_->error; }
    // The error's description (a library error's localised text), or empty.
    QString errorDescription() const;

    // Equal when ids and messages are equal.
    bool operator==(const LogEvent &other) const { return id() == other.id() && message() == other.message(); }

private:
    int levelValue() const { return static_cast<int>(level()); }

    // The fields, shared by every copy (an event never changes): a list of
    // events holds one pointer each.
    struct Data : QSharedData
    {
        Data(QUuid id, QDateTime dateCreated, LogLevel level, LogText message, std::exception_ptr error,
            Metadata metadata);

        QUuid id;
        QDateTime dateCreated;
        LogLevel level;
        LogText message;
        std::exception_ptr error;
        Metadata metadata;
    };

    QExplicitlySharedDataPointer<const Data> d_;
};

// Combines id, level and message.
MIVORA_EXPORT size_t qHash(const LogEvent &event, size_t seed = 0);

// The description of any caught error: a library error's localised text, a
// standard exception's what(), else `otherwise` ("Unknown error"). Empty for no error.
MIVORA_EXPORT QString describeError(const std::exception_ptr &error, const QString &otherwise = {});

} // namespace mivora

Q_DECLARE_TYPEINFO(mivora::LogEvent, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(mivora::LogEvent)
