/*
 * Runs HTTP GETs on a QNetworkAccessManager and reports them to delegates and a completion.
 * dataTask() and downloadTask() fill a Handler, and start() sends the request and files the
 * Handler under its reply in m_handlers, which m_lock guards. The reply's signals look it up
 * there: a download's bytes go to a file, other bytes to memory. onFinished() takes it out,
 * settles the error, then reports metrics, delegates and completion in that order. A reply
 * destroyed early, or the loader's own end, finishes the task as cancelled.
 */
#include "network/DataLoader.h"

#include "core/Bundle.h"
#include "core/Console.h"
#include "core/Uuid.h"
#include "network/NetworkService.h"
#include "network/PrivateFolder.h"
#include "network/TransferLimits.h"
#include "network/URLError.h"
#include "network/URLRequest.h"
#include "persistence/FileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace mivora {

TaskDelegate::~TaskDelegate() = default;
void TaskDelegate::didComplete(QNetworkReply *, std::exception_ptr) { }
void TaskDelegate::didFinishCollecting(QNetworkReply *, const TaskMetrics &) { }
// False means not handled, so the loader passes the progress on to its userTaskDelegate as well.
bool TaskDelegate::didSendBodyData(QNetworkReply *, qint64, qint64)
{
    return false;
}
// No value means no opinion: the loader then asks userTaskDelegate, and follows the redirect if
// that has none either.
std::optional<bool> TaskDelegate::willPerformRedirection(QNetworkReply *, const QUrl &)
{
    return std::nullopt;
}
std::optional<bool> TaskDelegate::didReceiveChallenge(QNetworkReply *, QAuthenticator *)
{
    return std::nullopt;
}

DataDelegate::~DataDelegate() = default;
// Without an opinion here or from userDataDelegate the answer is accepted.
std::optional<bool> DataDelegate::didReceiveResponse(QNetworkReply *, const URLResponse &)
{
    return std::nullopt;
}
void DataDelegate::didReceiveData(QNetworkReply *, const QByteArray &) { }

DownloadDelegate::~DownloadDelegate() = default;
void DownloadDelegate::didWriteData(QNetworkReply *, qint64, qint64, qint64) { }
void DownloadDelegate::didFinishDownloadingTo(QNetworkReply *, const QUrl &) { }

// The state of one task from start to completion. It is held by shared_ptr, so a slot that has
// looked it up can go on using it after it has left m_handlers.
struct DataLoader::Handler
{
    std::shared_ptr<TaskDelegate> delegate;
    std::shared_ptr<DataDelegate> dataDelegate; // data tasks
    std::shared_ptr<DownloadDelegate> downloadDelegate; // downloads
    DataCompletion dataCompletion;
    DownloadCompletion downloadCompletion;
    bool isDownload = false;
    // Becomes null when the reply is deleted, which the destructor tests before it aborts.
    QPointer<QNetworkReply> task;
    QNetworkRequest originalRequest;
    QUrl currentURL; // where the last request went (after redirects)
    TaskMetrics metrics;
    // Metadata can change more than once for a reply; this lets the delegates judge the answer a
    // single time.
    bool responseSeen = false;
    bool cancelled = false; // a delegate refused the answer
    bool redirectRefused = false; // the redirect is the answer
    QByteArray data;
    // Downloads: the file being written, where it went, what went wrong.
    std::unique_ptr<FileWriter> file;
    std::optional<QUrl> location;
    std::exception_ptr downloadError;
};

// A null session stands for the shared one. m_onSharedSession keeps that fact for good, while
// m_awaitsSharedSession lasts only until the session has been found.
DataLoader::DataLoader(QNetworkAccessManager *session, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_onSharedSession(!session)
    , m_awaitsSharedSession(!session)
{
    if (m_awaitsSharedSession)
        takeSharedSession();
    else
        connect(
            m_session, &QNetworkAccessManager::authenticationRequired, this, &DataLoader::onAuthentication);
}

void DataLoader::takeSharedSession()
{
    // Before the application object exists there is no shared session yet.
    m_session = NetworkService::sharedSession();
    if (!m_session)
        return;
    // Cleared together with the one connect, so start() does not call this again and challenges
    // are not answered twice.
    m_awaitsSharedSession = false;
    connect(m_session, &QNetworkAccessManager::authenticationRequired, this, &DataLoader::onAuthentication);
}

DataLoader::~DataLoader()
{
    // Running tasks end here, cancelled: each aborted reply finishes through
    // onFinished, which removes its download's file and runs its completion.
    QList<std::shared_ptr<Handler>> running;
    {
        // The list is copied so that the lock is free during the aborts: abort() emits finished at
        // once, and onFinished() takes the same lock.
        QMutexLocker locker(&m_lock);
        running = m_handlers.values();
    }
    for (const std::shared_ptr<Handler> &handler : std::as_const(running)) {
        // Set before the abort, so that the task ends with an error even when its HTTP status has
        // already arrived.
        handler->cancelled = true;
        if (handler->task)
            handler->task->abort();
    }
    // Tasks whose reply is gone already (it never finished) end without one.
    {
        QMutexLocker locker(&m_lock);
        running = m_handlers.values();
        // Emptied before the completions run, so that no other route can find these tasks and
        // complete them again.
        m_handlers.clear();
    }
    for (const std::shared_ptr<Handler> &handler : std::as_const(running))
        cancel(*handler, QStringLiteral("The loader is gone"));
}

// Ends a task that has no usable reply, hence the null task in the error. Only the completion
// hears of it, not the delegates.
void DataLoader::fail(Handler &handler, std::exception_ptr error)
{
    handler.file.reset();
    if (handler.isDownload && handler.downloadCompletion)
        handler.downloadCompletion(DataLoaderError {nullptr, error});
    else if (!handler.isDownload && handler.dataCompletion)
        handler.dataCompletion(DataLoaderError {nullptr, error});
}

void DataLoader::cancel(Handler &handler, const QString &reason)
{
    fail(handler, std::make_exception_ptr(URLError(QNetworkReply::OperationCanceledError, reason)));
}

namespace {

// A taker moves a finished download as soon as it has it; a day is far past that.
constexpr int untakenDownloadSeconds = 24 * 60 * 60;

// Another process of the app may be writing into `folder`, or about to move a
// file it just got: only what no live writer holds goes, and the files that
// lay there untaken far longer than any taker needs.
void removeDeadDownloads(const QString &folder)
{
    FileWriter::removeLeftovers(folder);
    const QDateTime settled = QDateTime::currentDateTimeUtc().addSecs(-untakenDownloadSeconds);
    const QFileInfoList files = QDir(folder).entryInfoList(
        {QStringLiteral("Download_*.tmp")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &file : files) {
        // Both times are in UTC. A file last changed 25 hours ago goes, one of 23 hours stays.
        if (file.lastModified().toUTC() < settled)
            QFile::remove(file.filePath());
    }
}

} // namespace

QString DataLoader::downloadFolder()
{
    // The initialiser runs once per process, so the cleaning is done on first use, before this
    // loader writes a file there. The folder itself is made by openDownloadFile().
    static const QString folder = [] {
        const QString path
            = temporaryFolderPath() + u'/' + Bundle::framework().identifier() + QStringLiteral("/Downloads");
        console::print(QStringLiteral("Download directory: ") + QUrl::fromLocalFile(path + u'/').toString());
        removeDeadDownloads(path);
        return path;
    }();
    return folder;
}

qsizetype DataLoader::taskCount() const
{
    // m_handlers is read and changed under this lock throughout.
    QMutexLocker locker(&m_lock);
    return m_handlers.size();
}

QNetworkReply *DataLoader::dataTask(QNetworkRequest request, DataCompletion completion,
    std::shared_ptr<TaskDelegate> delegate, std::shared_ptr<DataDelegate> dataDelegate,
    std::optional<qint64> maxBodySize)
{
    auto handler = std::make_shared<Handler>();
    handler->delegate = std::move(delegate);
    handler->dataDelegate = std::move(dataDelegate);
    handler->dataCompletion = std::move(completion);
    // Without a limit from the caller the general one for data held in memory applies; downloads
    // have their own.
    return start(std::move(request), std::move(handler), maxBodySize.value_or(maxDataSize));
}

QNetworkReply *DataLoader::downloadTask(QNetworkRequest request, DownloadCompletion completion,
    std::shared_ptr<TaskDelegate> delegate, std::shared_ptr<DownloadDelegate> downloadDelegate,
    std::optional<qint64> maxBodySize)
{
    auto handler = std::make_shared<Handler>();
    // Decides which of the two completions is run, also when start() fails the task at once.
    handler->isDownload = true;
    handler->delegate = std::move(delegate);
    handler->downloadDelegate = std::move(downloadDelegate);
    handler->downloadCompletion = std::move(completion);
    return start(std::move(request), std::move(handler), maxBodySize.value_or(maxDownloadSize));
}

// Sends the request and ties the reply's signals to its Handler. The result is null when there is
// no session; the completion then still gets an error.
QNetworkReply *DataLoader::start(
    QNetworkRequest request, std::shared_ptr<Handler> handler, qint64 maxBodySize)
{
    // The loader may have been made before the application object, so the shared session is looked
    // for again with each start.
    if (!m_session && m_awaitsSharedSession)
        takeSharedSession();
    if (!m_session) {
        // No session (no application yet, or gone): the task fails at once.
        const QString reason = m_awaitsSharedSession
            ? QStringLiteral("No network session: the application object does not exist yet")
            : QStringLiteral("The network session is gone");
        // The lambda holds the Handler itself, because such a task is not entered in m_handlers.
        const auto end = [handler, reason] { cancel(*handler, reason); };
        // Later, as any completion; at once when no event loop could deliver it.
        if (QCoreApplication::instance())
            QMetaObject::invokeMethod(this, end, Qt::QueuedConnection);
        else
            end();
        return nullptr;
    }
    // With this policy Qt holds each redirect until redirectAllowed() is emitted, which gives
    // onRedirected() the decision.
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    URLRequest::askForCheckableBody(request);
    // Copied after the changes above, so the completion is shown the request as it was sent.
    handler->originalRequest = request;
    handler->currentURL = request.url();
    handler->metrics.started = QDateTime::currentDateTimeUtc();
    QNetworkReply *task = m_session->get(request);
    TransferLimits limits {TransferLimits::defaultIdleTimeout, maxBodySize};
    // A time-out set on the request replaces the default idle one; 0 means that none was set.
    if (request.transferTimeout() > 0)
        limits.idleTimeout = std::chrono::milliseconds(request.transferTimeout());
    limits.arm(task);
    handler->task = task;
    {
        QMutexLocker locker(&m_lock);
        m_handlers.insert(task, handler);
    }
    // A reply deleted unfinished (its session went away) ends its task, cancelled.
    connect(task, &QObject::destroyed, this, [this, task] {
        // The pointer serves only as a map key here, as the reply part of the object is already
        // gone. After a normal finish the Handler has been taken and nothing happens.
        if (const std::shared_ptr<Handler> handler = takeHandler(task))
            cancel(*handler, QStringLiteral("The network session is gone"));
    });
    connect(task, &QNetworkReply::metaDataChanged, this, [this, task] { onMetaData(task); });
    connect(task, &QNetworkReply::readyRead, this, [this, task] { onReadyRead(task); });
    connect(
        task, &QNetworkReply::redirected, this, [this, task](const QUrl &url) { onRedirected(task, url); });
    connect(task, &QNetworkReply::uploadProgress, this, [this, task](qint64 sent, qint64 total) {
        const std::shared_ptr<Handler> h = handlerOf(task);
        // Counted before the delegates are told, and also when none is set.
        if (h)
            h->metrics.bytesSent = sent;
        if (!(h && h->delegate && h->delegate->didSendBodyData(task, sent, total)) && userTaskDelegate)
            userTaskDelegate->didSendBodyData(task, sent, total);
    });
    connect(task, &QNetworkReply::finished, this, [this, task] { onFinished(task); });
    return task;
}

std::shared_ptr<DataLoader::Handler> DataLoader::handlerOf(QNetworkReply *task) const
{
    QMutexLocker locker(&m_lock);
    // Gives null for an unknown reply. The lock ends with the return, so delegates are called
    // without it.
    return m_handlers.value(task);
}

std::shared_ptr<DataLoader::Handler> DataLoader::takeHandler(QNetworkReply *task)
{
    QMutexLocker locker(&m_lock);
    // Looking up and removing in one step lets just one of finished, destroyed and the destructor
    // complete a task.
    return m_handlers.take(task);
}

void DataLoader::onMetaData(QNetworkReply *task)
{
    const std::shared_ptr<Handler> handler = handlerOf(task);
    // Metadata without an HTTP status is no answer yet, so the flag stays off and a later signal
    // is waited for.
    if (!handler || handler->responseSeen
        || !task->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return;
    handler->responseSeen = true;
    if (handler->isDownload)
        return;
    const URLResponse response = URLResponse::fromReply(*task);
    // The task's own delegate is asked first and userDataDelegate only if it has no opinion; with
    // no opinion at all the answer proceeds.
    std::optional<bool> proceed;
    if (handler->dataDelegate)
        proceed = handler->dataDelegate->didReceiveResponse(task, response);
    if (!proceed && userDataDelegate)
        proceed = userDataDelegate->didReceiveResponse(task, response);
    if (!proceed.value_or(true)) {
        // Must come before abort(), which runs onFinished() at once: transportError() reads the
        // flag there.
        handler->cancelled = true;
        task->abort();
    }
}

void DataLoader::onReadyRead(QNetworkReply *task)
{
    const std::shared_ptr<Handler> handler = handlerOf(task);
    // An aborted reply is closed, and onFinished() calls this for it too; there is nothing left to
    // read then.
    if (!handler || !task->isOpen())
        return;
    const QByteArray bytes = TransferLimits::read(*task);
    // Counted even for bytes that are dropped below, because transportError() uses the total to
    // recognise a body that broke off.
    handler->metrics.bytesReceived += bytes.size();
    if (!handler->isDownload) {
        // Unlike the questions with an answer, the bytes go to both delegates, and they are
        // gathered for the completion as well.
        if (handler->dataDelegate)
            handler->dataDelegate->didReceiveData(task, bytes);
        if (userDataDelegate)
            userDataDelegate->didReceiveData(task, bytes);
        handler->data += bytes;
        return;
    }
    // The file has already failed, so later bytes have nowhere to go.
    if (handler->downloadError)
        return;
    try {
        openDownloadFile(*handler);
        handler->file->write(bytes);
    } catch (...) {
        // Stored first, because abort() runs onFinished() at once and that prefers this error to
        // the cancellation. Catching here also keeps the exception out of Qt's signal delivery.
        handler->downloadError = std::current_exception();
        task->abort();
        return;
    }
    // The announced length, or -1 when the server gave none. With 5,000 announced, chunks of 4,000
    // and 1,000 bytes are reported as (4000, 4000, 5000) and (1000, 5000, 5000).
    const qint64 expected = task->header(QNetworkRequest::ContentLengthHeader).isValid()
        ? task->header(QNetworkRequest::ContentLengthHeader).toLongLong()
        : -1;
    if (handler->downloadDelegate)
        handler->downloadDelegate->didWriteData(task, bytes.size(), handler->metrics.bytesReceived, expected);
    if (userDownloadDelegate)
        userDownloadDelegate->didWriteData(task, bytes.size(), handler->metrics.bytesReceived, expected);
}

void DataLoader::onRedirected(QNetworkReply *task, const QUrl &url)
{
    const std::shared_ptr<Handler> handler = handlerOf(task);
    // Never from https to plain http; and a request's own credentials never
    // to another origin (Qt would copy them). No delegate overrides either.
    const bool downgrade = URLRequest::isDowngrade(handler ? handler->currentURL : task->url(), url);
    // Measured against the first request, whose credentials these are, whereas the downgrade is
    // measured against the last hop. A chain that has moved from http to https can therefore not
    // go back to http.
    const bool leaks = handler && URLRequest::carriesCredentials(handler->originalRequest)
        && !URLRequest::isSameOrigin(handler->originalRequest.url(), url);
    std::optional<bool> follow;
    if (!downgrade && !leaks) {
        if (handler && handler->delegate)
            follow = handler->delegate->willPerformRedirection(task, url);
        if (!follow && userTaskDelegate)
            follow = userTaskDelegate->willPerformRedirection(task, url);
    }
    if (downgrade || leaks || !follow.value_or(true)) {
        // Set before the abort, so that transportError() reports no error and the redirect answer
        // itself is delivered.
        if (handler)
            handler->redirectRefused = true;
        task->abort();
        return;
    }
    if (handler) {
        ++handler->metrics.redirectCount;
        // The next redirect is compared with this address, so it must follow each hop that is
        // allowed.
        handler->currentURL = url;
    }
    // Qt keeps the redirect waiting until this signal; without it the task would not go on.
    emit task->redirectAllowed();
}

void DataLoader::onAuthentication(QNetworkReply *task, QAuthenticator *authenticator)
{
    // On a session of its own a loader also answers for replies it has no Handler for, through
    // userTaskDelegate alone.
    const std::shared_ptr<Handler> handler = handlerOf(task);
    // The shared session also runs the library's and other loaders' requests.
    if (!handler && m_onSharedSession)
        return;
    std::optional<bool> answered;
    if (handler && handler->delegate)
        answered = handler->delegate->didReceiveChallenge(task, authenticator);
    if (!answered && userTaskDelegate)
        answered = userTaskDelegate->didReceiveChallenge(task, authenticator);
    // Unanswered: no credential, and the task ends as the server asks.
}

// Does nothing once the file is open, so each chunk and the end of the download can call it. The
// name's fixed start and ending are the pattern that removeDeadDownloads() searches for, and the
// UUID keeps parallel downloads apart.
void DataLoader::openDownloadFile(Handler &handler)
{
    if (handler.file)
        return;
    // The outer folder is made before the one that lies below it.
    makePrivateFolder(temporaryFolderPath());
    makePrivateFolder(downloadFolder());
    // Written on this thread, which a sync would stall; the file is a temporary one.
    handler.file = std::make_unique<FileWriter>(
        downloadFolder() + QStringLiteral("/Download_") + uuidString() + QStringLiteral(".tmp"),
        FileWriter::Sync::none);
}

void DataLoader::finishDownload(QNetworkReply *task, Handler &handler)
{
    try {
        openDownloadFile(handler); // an empty answer gives an empty file
        handler.file->commit();
    } catch (...) {
        // Kept in the Handler, where onFinished() picks it up after the call.
        handler.downloadError = std::current_exception();
        handler.file.reset();
        return;
    }
    // Set only after the commit, so delegates and completion get the place of a complete file. The
    // path has to be read before the writer is released.
    handler.location = QUrl::fromLocalFile(handler.file->path());
    handler.file.reset();
    if (handler.downloadDelegate)
        handler.downloadDelegate->didFinishDownloadingTo(task, *handler.location);
    if (userDownloadDelegate)
        userDownloadDelegate->didFinishDownloadingTo(task, *handler.location);
}

// An answer with an HTTP status is an answer, unless its limits ended it, its
// body broke off or a delegate refused it; without a status, an error is the
// transport's.
std::exception_ptr DataLoader::transportError(const QNetworkReply &task, const Handler &handler)
{
    // Comes first, since otherwise a transfer ended by its limits could be reported as an ordinary
    // cancellation or a broken body.
    if (const std::optional<URLError> over = TransferLimits::failureOf(task))
        return std::make_exception_ptr(*over);
    const bool hasStatus = task.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    // Qt also sets an error for statuses such as 404; having a status, such an answer is delivered
    // as a response.
    if (handler.cancelled || (!hasStatus && task.error() != QNetworkReply::NoError))
        return std::make_exception_ptr(URLError(task.error(), task.errorString()));
    // Has to precede the next check: the abort may have cut the redirect's body short, and that is
    // not a failure here.
    if (handler.redirectRefused)
        return {};
    if (const std::optional<URLError> cut = URLError::ofCutOffBody(task, handler.metrics.bytesReceived))
        return std::make_exception_ptr(*cut);
    return {};
}

void DataLoader::onFinished(QNetworkReply *task)
{
    // Deletion is put off because this runs inside the reply's own signal and the delegates and
    // completion below still use it.
    task->deleteLater();
    // Must come before takeHandler(), as onReadyRead() finds the Handler through the map.
    onReadyRead(task); // bytes that came with the end
    const std::shared_ptr<Handler> handler = takeHandler(task);
    if (!handler)
        return;

    // A file that could not be written is the download's error (its abort is ours).
    std::exception_ptr error
        = handler->downloadError ? handler->downloadError : transportError(*task, *handler);
    // A file is committed only for a download without an error; otherwise the writer is dropped
    // uncommitted.
    if (handler->isDownload) {
        if (!error)
            finishDownload(task, *handler);
        else
            handler->file.reset();
        // finishDownload() reports a failed open or commit through this field.
        if (!error)
            error = handler->downloadError;
    }
    handler->metrics.finished = QDateTime::currentDateTimeUtc();
    if (handler->delegate)
        handler->delegate->didFinishCollecting(task, handler->metrics);
    if (userTaskDelegate)
        userTaskDelegate->didFinishCollecting(task, handler->metrics);
    // Runs for success too, with a null error, and before the completion.
    if (handler->delegate)
        handler->delegate->didComplete(task, error);
    if (userTaskDelegate)
        userTaskDelegate->didComplete(task, error);

    // The original request with the final address, so the completion can see both ends of a
    // redirect chain.
    QNetworkRequest current = handler->originalRequest;
    current.setUrl(task->url());
    if (!handler->isDownload) {
        if (!handler->dataCompletion)
            return;
        if (error)
            return handler->dataCompletion(DataLoaderError {task, error});
        handler->dataCompletion(Response<QByteArray> {handler->data, URLResponse::fromReply(*task),
            handler->data, task, handler->metrics, handler->originalRequest, current});
        return;
    }
    if (!handler->downloadCompletion)
        return;
    // A success needs a file to point to; if neither an error nor a location is there, a general
    // URLError is given instead.
    if (error || !handler->location) {
        if (!error)
            error = std::make_exception_ptr(URLError());
        return handler->downloadCompletion(DataLoaderError {task, error});
    }
    handler->downloadCompletion(Response<QUrl> {*handler->location, URLResponse::fromReply(*task),
        QByteArray(), task, handler->metrics, handler->originalRequest, current});
}

} // namespace mivora

#include "moc_DataLoader.cpp"
