#pragma once

#include "core/Export.h"
#include "network/URLResponse.h"

#include <QAuthenticator>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QNetworkAccessManager;
class QNetworkReply;

namespace mivora {

// What the loader measured of one task.
struct MIVORA_EXPORT TaskMetrics
{
    QDateTime started;
    QDateTime finished;
    qint64 bytesSent = 0;
    qint64 bytesReceived = 0;
    int redirectCount = 0;
};

// A finished task: its value (the bytes of a data task, the file of a
// download), the answer, the raw bytes (empty for a download), the task and
// what was measured.
template<class T> struct Response
{
    T value;
    URLResponse response;
    QByteArray data;
    QPointer<QNetworkReply> task;
    std::optional<TaskMetrics> metrics;
    // The request as the task was started and as it was last sent (after redirects).
    std::optional<QNetworkRequest> originalRequest;
    std::optional<QNetworkRequest> currentRequest;

    // The HTTP status; nothing when the answer is not an HTTP answer.
    std::optional<int> statusCode() const { return response.statusCode(); }
    // The file of a download.
    const QUrl &location() const requires std::same_as<T, QUrl> { return value; }

    // The same response with `transform(value)` as its value; its errors pass on.
    template<class F> auto map(F &&transform) const -> Response<std::invoke_result_t<F, const T &>>
    {
        return {std::forward<F>(transform)(value), response, data, task, metrics, originalRequest,
            currentRequest};
    }
};

// A task that failed, with its error.
class MIVORA_EXPORT DataLoaderError
{
public:
    QPointer<QNetworkReply> task;
    std::exception_ptr error;
};

// The delegates the loader routes a task's events to. Every function has a
// default that does nothing; the ones that answer return nothing for "not
// handled", and the next delegate (or the default) answers instead.
class MIVORA_EXPORT TaskDelegate
{
public:
    virtual ~TaskDelegate();
    // The task finished, with a transport error or none.
    virtual void didComplete(QNetworkReply *task, std::exception_ptr error);
    virtual void didFinishCollecting(QNetworkReply *task, const TaskMetrics &metrics);
    // Body bytes went out; returns whether the delegate takes this event (the
    // default takes none). Only one delegate hears it: the first that takes
    // it, the task's own before the loader's.
    virtual bool didSendBodyData(QNetworkReply *task, qint64 bytesSent, qint64 totalBytesExpected);
    // Whether to follow a redirect to `newURL` (default: follow). Not asked
    // for a redirect the loader refuses anyway (see DataLoader).
    virtual std::optional<bool> willPerformRedirection(QNetworkReply *task, const QUrl &newURL);
    // Credentials for an authentication challenge (default: none, which
    // fails the task as the server asks).
    virtual std::optional<bool> didReceiveChallenge(QNetworkReply *task, QAuthenticator *authenticator);
};

class MIVORA_EXPORT DataDelegate
{
public:
    virtual ~DataDelegate();
    // Whether to go on loading once the answer's header arrived (default: go on).
    virtual std::optional<bool> didReceiveResponse(QNetworkReply *task, const URLResponse &response);
    virtual void didReceiveData(QNetworkReply *task, const QByteArray &data);
};

class MIVORA_EXPORT DownloadDelegate
{
public:
    virtual ~DownloadDelegate();
    virtual void didWriteData(
        QNetworkReply *task, qint64 bytesWritten, qint64 totalBytesWritten, qint64 totalBytesExpected);
    // The downloaded file now lies at `location`, inside the download folder.
    virtual void didFinishDownloadingTo(QNetworkReply *task, const QUrl &location);
};

using DataResult = std::variant<Response<QByteArray>, DataLoaderError>;
using DownloadResult = std::variant<Response<QUrl>, DataLoaderError>;

// Runs data and download tasks on a session and routes each task's events to
// the task's own delegates, then to the loader's delegates, and at the end to
// the task's completion, exactly once:
//   - a task that got an answer (any HTTP status) completes with its Response;
//   - a transport failure completes with DataLoaderError (its URLError), also
//     after the answer's header when the body then broke off (fewer bytes
//     than its Content-Length, also over HTTP/2; a chunked body without its
//     last chunk): a download keeps no file of it;
//   - a task whose server makes it wait or send without end (TransferLimits)
//     completes with DataLoaderError (its URLError) and keeps no bytes or
//     file: no byte moved for the request's transfer time-out
//     (TransferLimits::defaultIdleTimeout when it sets none), or a body over
//     the task's cap (refused at its head when its Content-Length says so);
//     and while the loader's thread is busy, Qt holds at most
//     TransferLimits::readBufferSize of a body ahead of it (over HTTP/1.1;
//     see TransferLimits::arm for a task that asks for HTTP/2);
//   - a download whose file cannot be written whole (a full disk) completes
//     with DataLoaderError (its FileSystemError) and keeps no file;
//   - a task still running when the loader is destroyed, or when its session
//     goes away, completes with DataLoaderError (URLError
//     OperationCanceledError) and keeps no file; on the loader's destruction
//     the completions run inside its destructor (they must not start tasks
//     on it).
// Downloads are written into a private temporary file (FileWriter) and then
// moved into place in the download folder (downloadFolder()). Every request
// asks for a body whose end shows (URLRequest::askForCheckableBody:
// unencoded, over HTTP/1.1 unless the request asks for HTTP/2 itself). A
// redirect from https to plain http, or one to another origin of a request
// with an Authorization or Cookie field, is never followed: the redirect itself is the answer. Lives
// on the session's thread; call it there.
class MIVORA_EXPORT DataLoader : public QObject
{
    Q_OBJECT

public:
    // A null session means the library's shared session, taken when the loader
    // is made, or at its first task when there was no application object then.
    // On the shared session the loader answers authentication challenges of its
    // own tasks only; on a session of its own, those of every task there.
    explicit DataLoader(QNetworkAccessManager *session = nullptr, QObject *parent = nullptr);
    ~DataLoader() override;

    using DataCompletion = std::function<void(DataResult)>;
    using DownloadCompletion = std::function<void(DownloadResult)>;

    // The caps of a body held in memory (data task) and of a file written
    // (download) for tasks that name none.
    static constexpr qint64 defaultMaxDataSize = 64 * 1024 * 1024;
    static constexpr qint64 defaultMaxDownloadSize = 512 * 1024 * 1024;
    qint64 maxDataSize = defaultMaxDataSize;
    qint64 maxDownloadSize = defaultMaxDownloadSize;

    // Starts a GET of `request` and registers its handler; the task's own
    // delegates are kept until it completes. Its body may bring `maxBodySize`
    // bytes (none: maxDataSize or maxDownloadSize). Without a session (no
    // application object yet, or the session is gone) no task starts: the
    // completion gets a DataLoaderError (URLError, no task, saying which)
    // later, and this returns null.
    QNetworkReply *dataTask(QNetworkRequest request, DataCompletion completion,
        std::shared_ptr<TaskDelegate> delegate = {}, std::shared_ptr<DataDelegate> dataDelegate = {},
        std::optional<qint64> maxBodySize = std::nullopt);
    QNetworkReply *downloadTask(QNetworkRequest request, DownloadCompletion completion,
        std::shared_ptr<TaskDelegate> delegate = {}, std::shared_ptr<DownloadDelegate> downloadDelegate = {},
        std::optional<qint64> maxBodySize = std::nullopt);

    // The loader's own delegates, which hear every task's events.
    std::shared_ptr<TaskDelegate> userTaskDelegate;
    std::shared_ptr<DataDelegate> userDataDelegate;
    std::shared_ptr<DownloadDelegate> userDownloadDelegate;

    // The running tasks.
    qsizetype taskCount() const;

    // <temporary folder>/<library identifier>/Downloads/, computed once per
    // process: its path is printed, and what is dead there is removed: the
    // temporaries of downloads whose process was killed, and finished
    // downloads that lay there untaken for a day (their taker was killed
    // before it moved them). Another process's downloads under way, and the
    // files it is about to take, stay. Links are not followed.
    static QString downloadFolder();

private:
    struct Handler;

    QNetworkReply *start(QNetworkRequest request, std::shared_ptr<Handler> handler, qint64 maxBodySize);
    std::shared_ptr<Handler> handlerOf(QNetworkReply *task) const;
    std::shared_ptr<Handler> takeHandler(QNetworkReply *task);
    void onMetaData(QNetworkReply *task);
    void onReadyRead(QNetworkReply *task);
    void onRedirected(QNetworkReply *task, const QUrl &url);
    void onAuthentication(QNetworkReply *task, QAuthenticator *authenticator);
    void onFinished(QNetworkReply *task);
    static void openDownloadFile(Handler &handler);
    // Ends a task that has no reply to finish it: its file goes, its completion gets `error`.
    static void fail(Handler &handler, std::exception_ptr error);
    static void cancel(Handler &handler, const QString &reason);
    void finishDownload(QNetworkReply *task, Handler &handler);
    static std::exception_ptr transportError(const QNetworkReply &task, const Handler &handler);

    // Takes the shared session when it is wanted and not yet taken.
    void takeSharedSession();

    QPointer<QNetworkAccessManager> m_session;
    // Made without a session: challenges of requests not started here are not ours.
    const bool m_onSharedSession;
    // The shared session is wanted and was not there yet.
    bool m_awaitsSharedSession = false;
    mutable QMutex m_lock;
    QHash<QNetworkReply *, std::shared_ptr<Handler>> m_handlers;
};

} // namespace mivora
