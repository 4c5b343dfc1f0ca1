#include "logging/ChatLogger.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMetaObject>
#include <QThread>

#include <dlfcn.h>

#include <limits>

namespace mivora {

namespace {

// The locale's short date and long time formats, taken on the first export.
struct ExportFormats
{
    QLocale locale;
    QString date;
    QString time;
};

const ExportFormats &exportFormats()
{
    static const ExportFormats formats = [] {
        QLocale locale;
        return ExportFormats{locale, locale.dateFormat(QLocale::ShortFormat), locale.timeFormat(QLocale::LongFormat)};
    }();
    return formats;
}

bool onGuiThread(const QCoreApplication *app)
{
    return QThread::currentThread() == app->thread();
}

} // namespace

QString libraryLoadAddress()
{
    Dl_info info{};
    const void *base = nullptr;
    if (dladdr(reinterpret_cast<void *>(&libraryLoadAddress), &info) != 0)
        base = info.dli_fbase;
    return QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(base), 16, 16, QLatin1Char('0'));
}

ChatLogger::ChatLogger(std::optional<QString> name, QList<LogEvent> logs)
    : name_(std::move(name))
{
    // Appends and change signals belong to the GUI thread.
    if (QCoreApplication *app = QCoreApplication::instance(); app && thread() != app->thread())
        moveToThread(app->thread());
    logs_ = std::move(logs);
    for (const LogEvent &event : std::as_const(logs_))
        noteTags(event);
}

ChatLogger::ChatLogger(SUILogScope scope)
    : ChatLogger(logScopeRawObjectName(scope),
                 {LogEvent(LogLevel::success, libraryLoadAddress(), {},
                           LogMetadata(std::source_location::current().file_name(),
                                       std::source_location::current().line()))})
{
}

ChatLogger::~ChatLogger() = default;

const std::shared_ptr<ChatLogger> &ChatLogger::default_()
{
    static auto *logger = new std::shared_ptr<ChatLogger>(std::make_shared<ChatLogger>());
    return *logger;
}

SUILogScope ChatLogger::scope() const
{
    if (name_) {
        for (SUILogScope scope : allLogScopes())
            if (logScopeRawObjectName(scope) == *name_)
                return scope;
    }
    return SUILogScope::global;
}

QList<LogEvent> ChatLogger::logs() const
{
    std::lock_guard guard(lock_);
    return logs_;
}

QSet<QString> ChatLogger::filteredTags() const
{
    std::lock_guard guard(lock_);
    return filteredTags_;
}

void ChatLogger::setFilteredTags(const QSet<QString> &tags)
{
    {
        std::lock_guard guard(lock_);
        if (tags == filteredTags_)
            return;
        filteredTags_ = tags;
        displayed_.clear();
        if (!filteredTags_.isEmpty()) {
            for (const LogEvent &event : std::as_const(logs_))
                if (admits(event))
                    displayed_.append(event);
        }
    }
    Q_EMIT filteredTagsChanged();
}

QStringList ChatLogger::filteredTagList() const
{
    return filteredTags().values();
}

void ChatLogger::setFilteredTagList(const QStringList &tags)
{
    setFilteredTags(QSet<QString>(tags.begin(), tags.end()));
}

QList<LogEvent> ChatLogger::displayedLogs() const
{
    std::lock_guard guard(lock_);
    return filteredTags_.isEmpty() ? logs_ : displayed_;
}

qsizetype ChatLogger::displayedCount() const
{
    std::lock_guard guard(lock_);
    return filteredTags_.isEmpty() ? logs_.size() : displayed_.size();
}

LogEvent ChatLogger::displayedAt(qsizetype index) const
{
    std::lock_guard guard(lock_);
    const QList<LogEvent> &shown = filteredTags_.isEmpty() ? logs_ : displayed_;
    return index >= 0 && index < shown.size() ? shown.at(index) : LogEvent();
}

QStringList ChatLogger::tagList() const
{
    std::lock_guard guard(lock_);
    return tagList_;
}

QString ChatLogger::blob() const
{
    std::lock_guard guard(lock_);
    const QList<LogEvent> &shown = filteredTags_.isEmpty() ? logs_ : displayed_;
    QString text;
    // Events of the same second share their date and time text.
    qint64 second = std::numeric_limits<qint64>::min();
    QString stamp;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const LogEvent &event = shown.at(i);
        const qint64 eventSecond = event.dateCreated().toSecsSinceEpoch();
        if (eventSecond != second || stamp.isEmpty()) {
            second = eventSecond;
            stamp = exportStamp(event.dateCreated());
        }
        if (i > 0)
            text += QLatin1Char('\n');
        appendExportLine(text, stamp, event);
    }
    return text;
}

QString ChatLogger::exportLine(const LogEvent &event)
{
    QString line;
    appendExportLine(line, exportStamp(event.dateCreated()), event);
    return line;
}

QString ChatLogger::exportStamp(const QDateTime &date)
{
    const ExportFormats &formats = exportFormats();
    const QDateTime local = date.toLocalTime();
    return formats.locale.toString(local, formats.date) + QLatin1Char(' ') + formats.locale.toString(local, formats.time)
        + QLatin1Char(' ');
}

void ChatLogger::appendExportLine(QString &text, const QString &stamp, const LogEvent &event)
{
    text += stamp;
    text += logLevelEmoji(event.level());
    text += QLatin1String(": ");
    text += event.message();
    text += QLatin1String(" (File: ");
    text += QString::fromUtf8(event.metadata().file);
    text += QLatin1Char('@');
    text += QString::number(event.metadata().line);
    text += QLatin1Char(')');
    if (event.hasError()) {
        text += QLatin1String("(Error: ");
        text += event.errorDescription();
        text += QLatin1Char(')');
    }
}

QStringList ChatLogger::searchTags(const QStringList &tags, const QString &searchText)
{
    QStringList kept;
    if (!searchText.isEmpty()) {
        for (const QString &tag : tags)
            if (tag.contains(searchText, Qt::CaseInsensitive))
                kept.append(tag);
    }
    return kept.isEmpty() ? tags : kept;
}

void ChatLogger::log(LogLevel level, QString message, std::exception_ptr error, QList<LogTag> tags,
                     const char *file, qint64 line)
{
    PendingCall call{level, std::move(message), std::move(error), std::move(tags), file, line};
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        // No event loop to post to: append at once, under the lock.
        append(makeEvent(std::move(call)));
        return;
    }
    // One posted call per batch: only the call that finds its queue empty posts.
    bool post = false;
    const bool gui = onGuiThread(app);
    {
        std::lock_guard guard(pendingLock_);
        std::vector<PendingCall> &queue = gui ? guiPending_ : workerPending_;
        post = queue.empty();
        queue.push_back(std::move(call));
    }
    if (!post)
        return;
    if (gui)
        QMetaObject::invokeMethod(this, &ChatLogger::appendPending, Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(this, &ChatLogger::stageWorkerCalls, Qt::QueuedConnection);
}

// A call from another thread is logged again on the GUI thread, one turn
// later, as if it were made there: it is appended in the turn after that.
void ChatLogger::stageWorkerCalls()
{
    bool post = false;
    {
        std::lock_guard guard(pendingLock_);
        post = guiPending_.empty() && !workerPending_.empty();
        for (PendingCall &call : workerPending_)
            guiPending_.push_back(std::move(call));
        workerPending_.clear();
    }
    if (post)
        QMetaObject::invokeMethod(this, &ChatLogger::appendPending, Qt::QueuedConnection);
}

void ChatLogger::appendPending()
{
    std::vector<PendingCall> calls;
    {
        std::lock_guard guard(pendingLock_);
        calls.swap(guiPending_);
    }
    appendNow(std::move(calls));
}

void ChatLogger::appendNow(std::vector<PendingCall> calls)
{
    if (calls.empty())
        return;
    {
        std::lock_guard guard(lock_);
        for (PendingCall &call : calls) {
            LogEvent event = makeEvent(std::move(call));
            noteTags(event);
            if (!filteredTags_.isEmpty() && admits(event))
                displayed_.append(event);
            logs_.append(std::move(event));
        }
    }
    Q_EMIT logsChanged();
}

LogEvent ChatLogger::makeEvent(PendingCall &&call)
{
    return LogEvent(call.level, std::move(call.message), std::move(call.error),
                    LogMetadata(call.file, call.line, std::move(call.tags)));
}

void ChatLogger::trace(QString message, QList<LogTag> tags, const std::source_location &where)
{
    log(LogLevel::trace, std::move(message), {}, std::move(tags), where.file_name(), where.line());
}

void ChatLogger::success(QString message, QList<LogTag> tags, const std::source_location &where)
{
    log(LogLevel::success, std::move(message), {}, std::move(tags), where.file_name(), where.line());
}

void ChatLogger::debug(QString message, QList<LogTag> tags, const std::source_location &where)
{
    log(LogLevel::info, std::move(message), {}, std::move(tags), where.file_name(), where.line());
}

void ChatLogger::info(QString message, QList<LogTag> tags, const std::source_location &where)
{
    log(LogLevel::info, std::move(message), {}, std::move(tags), where.file_name(), where.line());
}

void ChatLogger::warning(QString message, QList<LogTag> tags, const std::source_location &where)
{
    log(LogLevel::warning, std::move(message), {}, std::move(tags), where.file_name(), where.line());
}

void ChatLogger::fault(QString message, QList<LogTag> tags, const std::source_location &where)
{
    log(LogLevel::warning, std::move(message), {}, std::move(tags), where.file_name(), where.line());
}

void ChatLogger::error(QString message, std::exception_ptr error, QList<LogTag> tags,
                       const std::source_location &where)
{
    log(LogLevel::error, std::move(message), std::move(error), std::move(tags), where.file_name(), where.line());
}

void ChatLogger::fatal(QString message, std::exception_ptr error, QList<LogTag> tags,
                       const std::source_location &where)
{
    log(LogLevel::fatal, std::move(message), std::move(error), std::move(tags), where.file_name(), where.line());
}

void ChatLogger::append(LogEvent event)
{
    {
        std::lock_guard guard(lock_);
        noteTags(event);
        if (!filteredTags_.isEmpty() && admits(event))
            displayed_.append(event);
        logs_.append(std::move(event));
    }
    Q_EMIT logsChanged();
}

bool ChatLogger::admits(const LogEvent &event) const
{
    for (const LogTag &tag : event.metadata().tags)
        if (tag && filteredTags_.contains(tag->value()))
            return true;
    return false;
}

void ChatLogger::noteTags(const LogEvent &event)
{
    for (const LogTag &tag : event.metadata().tags) {
        if (!tag)
            continue;
        const QString value = tag->value();
        if (!tagSet_.contains(value)) {
            tagSet_.insert(value);
            tagList_.append(value);
        }
    }
}

} // namespace mivora
