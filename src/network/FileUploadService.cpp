/*
 * Uploads one file as a multipart form and decodes the JSON answer. The body is first written to a
 * temporary file on a pool thread, then posted from the session's thread, and the coroutine
 * returns to the caller's thread before it judges the answer. Failures of writing and sending
 * travel as values up to `upload`, which throws them, so the temporary file is removed before a
 * failed transfer is reported.
 */
#include "network/FileUploadService.h"

#include "core/LocaleString.h"
#include "core/Urls.h"
#include "core/Uuid.h"
#include "logging/ChatLogger.h"
#include "logging/SUILoggerService.h"
#include "network/BaseURL.h"
#include "network/NetworkError.h"
#include "network/NetworkService.h"
#include "network/PrivateFolder.h"
#include "network/TransferLimits.h"
#include "network/URLError.h"
#include "network/URLRequest.h"
#include "network/URLResponse.h"
#include "persistence/FileSystemError.h"
#include "persistence/FileWriter.h"
#include "json/Coding.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QCoroThread>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>

namespace mivora {

namespace {

const QByteArray crlf = QByteArrayLiteral("\r\n");

// What a transfer gave: the answer, or the transport's failure.
struct Answer
{
    // When `transfer` returns, either `response` or `failure` is set, never both; `data` may hold
    // bytes beside a failure.
    std::optional<URLResponse> response;
    QByteArray data;
    std::exception_ptr failure;
};

// Writes the body whole into a new private file at `path`, or nothing; the failure, if any.
std::exception_ptr writeBody(
    const QString &path, const QByteArray &head, const QByteArray &data, const QByteArray &tail)
{
    try {
        makePrivateFolder(FileUploadService::temporaryFolder());
        // Removed once sent: not synced.
        FileWriter body(path, FileWriter::Sync::none);
        body.write(head);
        body.write(data);
        body.write(tail);
        body.commit();
        return {};
    } catch (...) {
        // Handed back as a value, so the caller can wait for the worker first and rethrow in its
        // own coroutine.
        return std::current_exception();
    }
}

// Posts the file at `path` with `request` and waits for the answer. Runs on
// the session's thread.
QCoro::Task<Answer> transfer(QNetworkAccessManager *session, URLRequest request, QString path)
{
    Answer answer;
    // A null session ends here as a failure value, before the body file is opened.
    if (!session) {
        answer.failure = std::make_exception_ptr(
            URLError(QNetworkReply::OperationCanceledError, QStringLiteral("The network session is gone")));
        co_return answer;
    }
    // Owned here until the reply takes it over, so the early return below still frees it.
    auto body = std::make_unique<QFile>(path);
    if (!body->open(QIODevice::ReadOnly)) {
        answer.failure
            = std::make_exception_ptr(FileSystemError(path, QStringLiteral("opened"), body->errorString()));
        co_return answer;
    }
    QNetworkReply *reply = session->post(request.networkRequest(), body.get());
    // The time-out is the one the request carries; the cap bounds the answer's body, not the
    // upload.
    TransferLimits {request.timeout(), TransferLimits::maxAnswerSize}.arm(reply);
    // The body goes with the reply, which reads it until it has finished.
    body.release()->setParent(reply);
    co_await reply;
    // Read before the checks below, since the cut-off check compares the number of bytes that
    // arrived.
    answer.data = TransferLimits::read(*reply);
    // The order decides what is reported: a broken limit comes first, then a transport error
    // without any HTTP status, then a body that ended early. Qt also sets an error for HTTP
    // failures, so a complete 404 has both an error and a status; it passes these checks and
    // becomes a response, which `upload` then rejects.
    if (const std::optional<URLError> over = TransferLimits::failureOf(*reply))
        answer.failure = std::make_exception_ptr(*over);
    else if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()
        && reply->error() != QNetworkReply::NoError)
        answer.failure = std::make_exception_ptr(URLError(reply->error(), reply->errorString()));
    else if (const std::optional<URLError> cut = URLError::ofCutOffBody(*reply, answer.data.size()))
        answer.failure = std::make_exception_ptr(*cut);
    else
        answer.response = URLResponse::fromReply(*reply);
    // Deletes the body file object too, as it is the reply's child.
    reply->deleteLater();
    co_return answer;
}

void removeBody(const QString &path)
{
    // A file already gone is fine, and a failed removal is only logged, so neither changes the
    // upload's result.
    QFile body(path);
    if (body.exists() && !body.remove())
        sharedLoggerService().global->error(
            QStringLiteral("Upload body file not removed: ") + body.errorString(),
            std::make_exception_ptr(FileSystemError(path, QStringLiteral("removed"), body.errorString())));
}

} // namespace

FileUploadOutput FileUploadOutput::decode(const Decoder &decoder)
{
    return decodeFields<FileUploadOutput>(decoder);
}

QUrl FileUploadService::uploadURL()
{
    return urls::appendingPath(BaseURL::default_().restAPIBaseURL(), QStringLiteral("upload"), false);
}

QString FileUploadService::makeBoundary()
{
    return QStringLiteral("Boundary-") + uuidString();
}

QByteArray FileUploadService::bodyHead(const QString &boundary, const QString &filename)
{
    // The query characters that may stay; every other one (quote, CR, LF,
    // space, non-ASCII) is percent-encoded.
    static const QByteArray queryAllowed = QByteArrayLiteral("!$&'()*+,;=:@/?");
    // With the name `a b.txt` the field reads filename="a%20b.txt"; an encoded quote or line break
    // cannot end the header early. The empty line at the end separates the part's headers from the
    // file's bytes.
    return "--" + boundary.toUtf8() + crlf + "Content-Disposition: form-data; name=\"file\"; filename=\""
        + QUrl::toPercentEncoding(filename, queryAllowed) + "\"" + crlf
        + "Content-Type: application/octet-stream" + crlf + crlf;
}

QByteArray FileUploadService::bodyTail(const QString &boundary)
{
    // The leading line break belongs to the delimiter, not to the file; the two closing dashes
    // mark the end of the form.
    return crlf + "--" + boundary.toUtf8() + "--" + crlf;
}

QString FileUploadService::temporaryFolder()
{
    return temporaryFolderPath();
}

QCoro::Task<FileUploadOutput> FileUploadService::upload(
    QByteArray data, QString filename, QString pathExtension, MIMETypeLookup mimeTypeOf)
{
    QString mimeType = mimeTypeOf(pathExtension);
    auto call = upload(FileUploadInput {std::move(data), std::move(filename), std::move(mimeType)});
    co_return co_await std::move(call);
}

QCoro::Task<FileUploadOutput> FileUploadService::upload(FileUploadInput input)
{
    const QString boundary = makeBoundary();
    // A fresh identifier for each call keeps simultaneous uploads from sharing a body file.
    const QString path = temporaryFolder() + u'/' + uuidString();
    QFuture<std::exception_ptr> writing = QtConcurrent::run(
        writeBody, path, bodyHead(boundary, input.filename), input.data, bodyTail(boundary));
    if (const std::exception_ptr failure = co_await writing)
        std::rethrow_exception(failure);

    // The Content-Type header must name the same boundary as the head and tail already written, or
    // the server cannot split the form.
    URLRequest request(uploadURL(), URLRequest::uploadTimeout);
    request.setHttpMethod(QStringLiteral("POST"));
    request.setValue(
        QStringLiteral("Content-Type"), QStringLiteral("multipart/form-data; boundary=") + boundary);

    QNetworkAccessManager *session = NetworkService::sharedSession();
    QThread *caller = QThread::currentThread();
    // A session may only be used on its own thread. Without one, home is the caller's thread, so
    // nothing hops and `transfer` reports the failure.
    QThread *home = session ? session->thread() : caller;
    const bool hop = home != caller;
    if (hop)
        co_await QCoro::moveToThread(home);
    auto sending = transfer(session, std::move(request), path);
    const Answer answer = co_await std::move(sending);
    if (hop)
        co_await QCoro::moveToThread(caller);
    // Must stay ahead of the throws below, so that the file goes after success and failure alike.
    removeBody(path);

    if (answer.failure)
        std::rethrow_exception(answer.failure);
    const URLResponse &response = *answer.response;
    sharedLoggerService().global->info(
        QStringLiteral("File uploading response: ") + response.debugDescription());
    if (!response.isHTTP())
        throw NetworkError::responceInvalid(response.debugDescription());
    // Any status but 200 fails, even another success such as 201, and its body is not decoded.
    if (response.statusCode() != 200) {
        const NetworkError error = NetworkError::requestFailed(response);
        sharedLoggerService().ui->error(
            toString(LocaleString::fileSizeExceedLimit), std::make_exception_ptr(error));
        throw error;
    }
    FileUploadOutput output = JSONDecoder().decode<FileUploadOutput>(answer.data);
    sharedLoggerService().global->info(QStringLiteral("File uploaded: ") + output.fileUrl);
    co_return output;
}

} // namespace mivora
