/*
 * Collects log events from any thread and publishes them on the GUI thread for display, filtering
 * and text export. The logging calls build a LogEvent and pass it to enqueue: GUI-thread events
 * wait in guiPending_, while those of other threads go through the lock-free list workerPending_
 * and are moved to guiPending_ by stageWorkerCalls. appendPending then moves them in batches into
 * logs_ and, under a tag filter, displayed_. The getters may run on other threads, so lock_ guards
 * these lists, the filter and the tags. Without an application object, events are appended
 * directly.
 */
#include "logging/ChatLogger.h"

#include <QCoreApplication>
#include <QHash>
#include <QLocale>
#include <QMetaObject>
#include <QThread>

#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <unordered_set>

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
    // The initialisation of a function static is thread-safe and the formats do not change
    // afterwards, so exports need no lock here. A later change of the default locale has no
    // effect.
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

// The load address of the image (library or program) that holds `address`.
const void *imageBase(const void *address)
{
    Dl_info info {};
    return dladdr(address, &info) != 0 ? info.dli_fbase : nullptr;
}

const void *libraryBase()
{
    // A function defined in this file serves as the probe: the image that holds it is the library
    // itself.
    static const void *const base = imageBase(reinterpret_cast<const void *>(&libraryLoadAddress));
    return base;
}

// Source-file identifiers, made once per call-site file (and host module name)
// and kept for the life of the process: events hold them as plain pointers.
class SourceFiles
{
public:
    static SourceFiles &instance()
    {
        // Never deleted, so identifiers held by events remain readable even while other statics
        // are destroyed at exit.
        static auto *files = new SourceFiles;
        return *files;
    }

    const char *identifier(const char *path)
    {
        // The library's own sites never change their text: each thread keeps the
        // ones it met, so logging does not wait for another thread's lookup.
        thread_local QHash<const char *, const char *> libraryTexts;
        if (const char *text = libraryTexts.value(path))
            return text;
        std::lock_guard guard(lock_);
        // The key is the pointer, not the text. Two pointers to equal paths get two sites, but
        // texts_ gives both the same identifier.
        auto site = sites_.find(path);
        if (site == sites_.end()) {
            // A source location's file name is a literal of the image whose code named it.
            site = sites_.insert(path, Site {imageBase(path) == libraryBase(), {}, nullptr});
        }
        // The host's name is read again on each call because it can change after the first event,
        // through setHostModule or the application name.
        const QString module = site->library ? QStringLiteral("MivoraChatSDK") : hostModule();
        // The text is made on first use and again when the module name differs. Older texts stay
        // in texts_, so events that already carry one are unaffected.
        if (!site->text || module != site->module) {
            const char *slash = std::strrchr(path, '/');
            site->module = module;
            // With module "App", "/src/ui/View.cpp" becomes "App/View.cpp"; a path without a slash
            // is used whole. Elements of an unordered_set do not move on a rehash, so the c_str()
            // pointer stays valid as long as nothing is erased.
            site->text = texts_.insert((module + QLatin1Char('/')).toStdString() + (slash ? slash + 1 : path))
                             .first->c_str();
        }
        // Host texts are kept out of the per-thread cache, which would go on returning the old
        // module name after a change.
        if (site->library)
            libraryTexts.insert(path, site->text);
        return site->text;
    }

    void setHostModule(const QString &name)
    {
        std::lock_guard guard(lock_);
        hostModule_ = name;
    }

private:
    struct Site
    {
        bool library;
        QString module;
        const char *text;
    };

    // Falls back from the name that was set to the application name, then to the program's file
    // name. It reads hostModule_ without locking, so the caller must hold lock_, as identifier
    // does.
    QString hostModule() const
    {
        if (!hostModule_.isEmpty())
            return hostModule_;
        const QString name = QCoreApplication::applicationName();
        return name.isEmpty() ? QString::fromLocal8Bit(program_invocation_short_name) : name;
    }

    std::mutex lock_;
    QString hostModule_;
    QHash<const char *, Site> sites_;
    std::unordered_set<std::string> texts_;
};

} // namespace

QString libraryLoadAddress()
{
    // Padded to 16 hex digits: a base of 7f0000001000 reads 0x00007f0000001000.
    return QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(libraryBase()), 16, 16, QLatin1Char('0'));
}

const char *ChatLogger::sourceFileIdentifier(const std::source_location &where)
{
    return SourceFiles::instance().identifier(where.file_name());
}

void ChatLogger::setHostModuleName(const QString &name)
{
    SourceFiles::instance().setHostModule(name);
}

ChatLogger::ChatLogger(std::optional<QString> name, QList<LogEvent> logs)
    : name_(std::move(name))
{
    // Appends and change signals belong to the GUI thread.
    if (QCoreApplication *app = QCoreApplication::instance(); app && thread() != app->thread())
        moveToThread(app->thread());
    // No lock is needed, as no other thread has the object yet. displayed_ stays empty because it
    // is used only while a filter is set.
    logs_ = std::move(logs);
    for (const LogEvent &event : std::as_const(logs_))
        noteTags(event);
}

// Starts the log with one event that carries the library's load address. current() is evaluated
// here, so that event names this constructor's place and not the caller's.
ChatLogger::ChatLogger(SUILogScope scope)
    : ChatLogger(logScopeRawObjectName(scope),
        {LogEvent(LogLevel::success, libraryLoadAddress(), {},
            LogMetadata(sourceFileIdentifier(std::source_location::current()),
                std::source_location::current().line()))})
{
}

namespace {

std::mutex defaultLock;

// The pointer itself is never destroyed, so the default logger can still be reached during static
// destruction.
std::shared_ptr<ChatLogger> &defaultLogger()
{
    static auto *logger = new std::shared_ptr<ChatLogger>();
    return *logger;
}

} // namespace

std::shared_ptr<ChatLogger> ChatLogger::default_()
{
    std::lock_guard guard(defaultLock);
    std::shared_ptr<ChatLogger> &logger = defaultLogger();
    // Also true after setDefault(nullptr), in which case the next caller gets a fresh logger.
    // Callers own a share, so a logger replaced meanwhile lives on until they let go.
    if (!logger)
        logger = std::make_shared<ChatLogger>();
    return logger;
}

void ChatLogger::setDefault(std::shared_ptr<ChatLogger> logger)
{
    std::lock_guard guard(defaultLock);
    defaultLogger() = std::move(logger);
}

// Finds the scope by comparing names; a logger without a name, or with one that matches no scope,
// counts as global.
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
        // Setting the same tags again neither rebuilds the list nor emits the signal.
        if (tags == filteredTags_)
            return;
        filteredTags_ = tags;
        // Rebuilt from all events under one lock, so no event can be missed or doubled by a
        // concurrent append. With an empty filter it stays empty and the getters read logs_
        // instead.
        displayed_.clear();
        if (!filteredTags_.isEmpty()) {
            for (const LogEvent &event : std::as_const(logs_))
                if (admits(event))
                    displayed_.append(event);
        }
    }
    // Emitted after the lock is released, since a connected slot may call getters that take lock_
    // themselves.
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
    // The count and the element are fetched under separate locks, so an index may no longer fit
    // once the filter has changed. It then yields a default event.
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
        // The empty check forces a stamp for the first event, whatever its second is.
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

// The trailing space separates the stamp from the level sign that appendExportLine adds next.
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

// A search that is empty or matches nothing returns all tags, not an empty list: from Net and UI,
// "ne" keeps Net, while "zz" keeps both.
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

// The event holds file as a plain pointer, so the text must outlive it. logAt meets this by
// passing an identifier that is kept for the life of the process.
void ChatLogger::log(LogLevel level, QString message, std::exception_ptr error, QList<LogTag> tags,
                     const char *file, qint64 line)
{
    enqueue(LogEvent(level, std::move(message), std::move(error), LogMetadata(file, line, std::move(tags))));
}

void ChatLogger::logAt(LogLevel level, QString message, std::exception_ptr error, QList<LogTag> tags,
    const std::source_location &where)
{
    enqueue(LogEvent(level, std::move(message), std::move(error),
        LogMetadata(sourceFileIdentifier(where), where.line(), std::move(tags))));
}

void ChatLogger::enqueue(LogEvent event)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        // No event loop to post to: append at once, under the lock.
        append(std::move(event));
        return;
    }
    // One posted call per batch: only the event that finds its queue empty posts.
    if (onGuiThread(app)) {
        // Read before the push. A queue that is not empty already has an appendPending call on its
        // way, which will take this event too.
        const bool post = guiPending_.empty();
        guiPending_.push_back(std::move(event));
        if (post)
            QMetaObject::invokeMethod(this, &ChatLogger::appendPending, Qt::QueuedConnection);
        return;
    }
    // Once published the node is the GUI thread's (which rewrites and frees it):
    // whether the list was empty is read from `before`, never from the node.
    auto *handed = new Handed {std::move(event), nullptr};
    // Relaxed is enough, as the old head is only stored and compared here, never followed.
    Handed *before = workerPending_.load(std::memory_order_relaxed);
    do {
        // Set again on each round, because a failed exchange loads the current head into `before`.
        // The release order makes the event and its link visible to the acquire in
        // stageWorkerCalls.
        handed->next = before;
    } while (!workerPending_.compare_exchange_weak(
        before, handed, std::memory_order_release, std::memory_order_relaxed));
    // Later events find a node in the list and rely on this one call, which takes the whole list
    // at once.
    if (!before)
        QMetaObject::invokeMethod(this, &ChatLogger::stageWorkerCalls, Qt::QueuedConnection);
}

ChatLogger::~ChatLogger()
{
    // Frees the nodes that were never staged; their events are dropped. Qt discards calls still
    // posted to a destroyed object, so nothing touches the list later.
    for (Handed *handed = workerPending_.exchange(nullptr); handed;)
        delete std::exchange(handed, handed->next);
}

// An event from another thread is queued again on the GUI thread, one turn
// later, as if its call were made there: it is appended in the turn after that.
void ChatLogger::stageWorkerCalls()
{
    // Newest first: turned around, each thread's events are in call order.
    Handed *handed = workerPending_.exchange(nullptr, std::memory_order_acquire);
    Handed *oldest = nullptr;
    // Each round links the node to the ones already turned and steps to its former successor. For
    // A logged before B the list is B, A: the first round leaves B, the second puts A in front,
    // giving A, B.
    while (handed)
        oldest = std::exchange(handed, std::exchange(handed->next, oldest));
    // Worked out before the loop fills the queue. If events were already waiting, their
    // appendPending call is still to come and a second one would be superfluous.
    const bool post = guiPending_.empty() && oldest;
    while (oldest) {
        guiPending_.push_back(std::move(oldest->event));
        delete std::exchange(oldest, oldest->next);
    }
    if (post)
        QMetaObject::invokeMethod(this, &ChatLogger::appendPending, Qt::QueuedConnection);
}

void ChatLogger::appendPending()
{
    // A bounded share per turn: thousands of calls (a long history arriving)
    // would otherwise hold the GUI thread in one go. The rest follows next turn.
    constexpr std::size_t perTurn = 256;
    // With 600 events waiting, three turns take 256, 256 and 88.
    const auto end = guiPending_.begin() + std::ptrdiff_t(std::min(perTurn, guiPending_.size()));
    if (end == guiPending_.begin())
        return;
    {
        std::lock_guard guard(lock_);
        for (auto event = guiPending_.begin(); event != end; ++event) {
            // The tags and the filter need the event intact, so it is moved into logs_ last.
            noteTags(*event);
            if (!filteredTags_.isEmpty() && admits(*event))
                displayed_.append(*event);
            logs_.append(std::move(*event));
        }
    }
    // Removes the moved-from events before the signal. A slot that logs then finds either an empty
    // queue, and posts a call itself, or a remainder whose call is already posted.
    guiPending_.erase(guiPending_.begin(), end);
    if (!guiPending_.empty())
        QMetaObject::invokeMethod(this, &ChatLogger::appendPending, Qt::QueuedConnection);
    // One signal covers the whole batch, and it comes after the lock is released so that slots can
    // read the logs.
    Q_EMIT logsChanged();
}

void ChatLogger::trace(QString message, QList<LogTag> tags, const std::source_location &where)
{
    logAt(LogLevel::trace, std::move(message), {}, std::move(tags), where);
}

void ChatLogger::success(QString message, QList<LogTag> tags, const std::source_location &where)
{
    logAt(LogLevel::success, std::move(message), {}, std::move(tags), where);
}

void ChatLogger::debug(QString message, QList<LogTag> tags, const std::source_location &where)
{
    logAt(LogLevel::info, std::move(message), {}, std::move(tags), where);
}

void ChatLogger::info(QString message, QList<LogTag> tags, const std::source_location &where)
{
    logAt(LogLevel::info, std::move(message), {}, std::move(tags), where);
}

void ChatLogger::warning(QString message, QList<LogTag> tags, const std::source_location &where)
{
    logAt(LogLevel::warning, std::move(message), {}, std::move(tags), where);
}

void ChatLogger::fault(QString message, QList<LogTag> tags, const std::source_location &where)
{
    logAt(LogLevel::warning, std::move(message), {}, std::move(tags), where);
}

void ChatLogger::logLazily(
    LogLevel level, std::function<QString()> message, QList<LogTag> tags, const std::source_location &where)
{
    // The function is passed on uncalled, so whatever it captures should stay valid after this
    // method returns. The source identifier, by contrast, is resolved right away.
    enqueue(LogEvent(level, LogText::later(std::move(message)), {},
        LogMetadata(sourceFileIdentifier(where), where.line(), std::move(tags))));
}

void ChatLogger::error(QString message, std::exception_ptr error, QList<LogTag> tags,
                       const std::source_location &where)
{
    logAt(LogLevel::error, std::move(message), std::move(error), std::move(tags), where);
}

void ChatLogger::fatal(QString message, std::exception_ptr error, QList<LogTag> tags,
                       const std::source_location &where)
{
    logAt(LogLevel::fatal, std::move(message), std::move(error), std::move(tags), where);
}

// The direct path for a process without an application object: the event is stored at once and
// logsChanged is emitted on the calling thread.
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

// One matching tag is enough: with the filter {a, b}, an event tagged b and c passes. Empty tags
// are skipped, and an event without tags never passes a filter. The caller must hold lock_, as
// filteredTags_ is read here.
bool ChatLogger::admits(const LogEvent &event) const
{
    for (const LogTag &tag : event.metadata().tags)
        if (tag && filteredTags_.contains(tag->value()))
            return true;
    return false;
}

// tagSet_ answers whether a tag is known, while tagList_ keeps the order of first appearance: b,
// a, b is listed as b, a. Outside the constructor, callers hold lock_.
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

#include "moc_ChatLogger.cpp"
