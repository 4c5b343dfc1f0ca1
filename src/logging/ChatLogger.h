#pragma once

#include "core/Export.h"
#include "logging/LogEvent.h"
#include "logging/LogLevel.h"
#include "logging/LogTagging.h"
#include "logging/SUILogScope.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <source_location>
#include <vector>

namespace mivora {

// An in-memory, observable list of levelled log events.
//
// Level operations may be called from any thread and never block: the event
// is built where the call is made and appended on the GUI thread (an event of
// another thread is handed there first, so events of one thread stay in order). Before the Qt
// application exists, and after it is gone, events are appended at once.
// `logs`, `filteredTags` and the displayed events change on the GUI thread
// only; read them there. Nothing is written to a file or the console.
class MIVORA_EXPORT ChatLogger : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<mivora::LogEvent> logs READ logs NOTIFY logsChanged)
    Q_PROPERTY(QStringList filteredTags READ filteredTagList WRITE setFilteredTagList NOTIFY filteredTagsChanged)
    Q_PROPERTY(QString name READ nameText CONSTANT)

public:
    using Level = LogLevel;
    using Event = LogEvent;

    explicit ChatLogger(std::optional<QString> name = std::nullopt, QList<LogEvent> logs = {});
    // The logger of a scope: named after it, holding one first event (level
    // success) whose message is the library's load address, "0x" and 16
    // lowercase hexadecimal digits.
    explicit ChatLogger(SUILogScope scope);
    ~ChatLogger() override;

    // A logger without name or events, created on first use, or the one last
    // set. The library does not use it. Any thread.
    static std::shared_ptr<ChatLogger> default_();
    // Replaces the default logger; null puts a new empty one in its place.
    static void setDefault(std::shared_ptr<ChatLogger> logger);

    std::optional<QString> name() const { return name_; }
    // The scope whose logger name equals this logger's name exactly; else global.
    SUILogScope scope() const;

    // Every recorded event, in append order.
    QList<LogEvent> logs() const;
    // Tag texts selected by the tag filter; empty shows every event.
    QSet<QString> filteredTags() const;
    void setFilteredTags(const QSet<QString> &tags);

    // The events the tag filter lets through (those with at least one selected
    // tag; all when nothing is selected). Kept up to date on every append: O(1).
    QList<LogEvent> displayedLogs() const;
    qsizetype displayedCount() const;
    LogEvent displayedAt(qsizetype index) const;
    // Each tag text found on any recorded event, once, in the order first seen.
    QStringList tagList() const;

    // The text export of the displayed events: one line each, joined by "\n".
    QString blob() const;

    // Records one event. `file` is kept as given (it must live in constant storage).
    void log(LogLevel level, QString message, std::exception_ptr error, QList<LogTag> tags, const char *file,
             qint64 line);

    // The level operations below record the call site's file as its module's
    // name, "/", and the file's name without folders: "MivoraChatSDK/Storage.cpp"
    // for the library's own code, "<host module>/main.cpp" for the host's.
    static const char *sourceFileIdentifier(const std::source_location &where);
    // The module name of the host's call sites; empty (the default) takes the
    // application's name (QCoreApplication::applicationName, else the program's
    // name). Any thread.
    static void setHostModuleName(const QString &name);

    void trace(QString message, QList<LogTag> tags = {},
               const std::source_location &where = std::source_location::current());
    void success(QString message, QList<LogTag> tags = {},
                 const std::source_location &where = std::source_location::current());
    // Records level info.
    void debug(QString message, QList<LogTag> tags = {},
               const std::source_location &where = std::source_location::current());
    void info(QString message, QList<LogTag> tags = {},
              const std::source_location &where = std::source_location::current());
    void warning(QString message, QList<LogTag> tags = {},
                 const std::source_location &where = std::source_location::current());
    // Records level warning.
    void fault(QString message, QList<LogTag> tags = {},
               const std::source_location &where = std::source_location::current());
    // Pass std::current_exception() (or any exception_ptr) as the error.
    void error(QString message, std::exception_ptr error = {}, QList<LogTag> tags = {},
               const std::source_location &where = std::source_location::current());
    // Records an event whose message is made when it is first read (the log
    // views, the export): `message` must only read values that no longer
    // change. For texts that cost work to build.
    void logLazily(LogLevel level, std::function<QString()> message, QList<LogTag> tags = {},
        const std::source_location &where = std::source_location::current());
    // Only records; the process goes on.
    void fatal(QString message, std::exception_ptr error = {}, QList<LogTag> tags = {},
               const std::source_location &where = std::source_location::current());

    // One export line of an event.
    static QString exportLine(const LogEvent &event);
    // The tags offered by a search text: those containing it, case-insensitively;
    // every tag when none matches (an empty search matches none).
    static QStringList searchTags(const QStringList &tags, const QString &searchText);

Q_SIGNALS:
    void logsChanged();
    void filteredTagsChanged();

private:
    // An event made on another thread, waiting to be handed to the GUI thread.
    struct Handed
    {
        LogEvent event;
        Handed *next = nullptr;
    };

    void logAt(LogLevel level, QString message, std::exception_ptr error, QList<LogTag> tags,
        const std::source_location &where);
    void enqueue(LogEvent event);

    void stageWorkerCalls();
    void appendPending();
    static QString exportStamp(const QDateTime &date);
    static void appendExportLine(QString &text, const QString &stamp, const LogEvent &event);
    void append(LogEvent event);
    bool admits(const LogEvent &event) const;
    void noteTags(const LogEvent &event);
    QString nameText() const { return name_.value_or(QString()); }
    QStringList filteredTagList() const;
    void setFilteredTagList(const QStringList &tags);

    // Events of other threads, newest first: pushed without a lock, taken by the
    // GUI thread all at once, so neither side ever waits for the other.
    std::atomic<Handed *> workerPending_ {nullptr};
    // Events waiting for their turn on the GUI thread (only it touches them); a
    // long queue is neither moved when it grows nor shifted when a share is taken.
    std::deque<LogEvent> guiPending_;

    mutable std::mutex lock_;
    const std::optional<QString> name_;
    QSet<QString> filteredTags_;
    QList<LogEvent> logs_;
    QList<LogEvent> displayed_; // only while a filter is set
    QStringList tagList_;
    QSet<QString> tagSet_;
};

// The load address of the library's image: "0x" and 16 lowercase hexadecimal digits.
MIVORA_EXPORT QString libraryLoadAddress();

} // namespace mivora
