#pragma once

#include "core/Export.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <boost/describe/class.hpp>

#include <functional>

namespace mivora {

class Decoder;

// One file to upload: its bytes, its name and its MIME type (type/subtype;
// not sent, the part always goes as application/octet-stream).
struct MIVORA_EXPORT FileUploadInput
{
    QByteArray data;
    QString filename;
    QString mimeType;
};

// The server's answer to an upload: where it keeps the file ("fileUrl", required).
struct MIVORA_EXPORT FileUploadOutput
{
    QString fileUrl;

    static FileUploadOutput decode(const Decoder &decoder);
    bool operator==(const FileUploadOutput &) const = default;
    BOOST_DESCRIBE_CLASS(FileUploadOutput, (), (fileUrl), (), ())
};

// Uploads one file to "<REST base>upload" as a multipart form with one part
// "file", outside the HTTP service: no token, a 60-second time-out (no byte
// moved for that long), an answer of at most TransferLimits::maxAnswerSize. The body
//   --B CRLF
//   Content-Disposition: form-data; name="file"; filename="N" CRLF
//   Content-Type: application/octet-stream CRLF CRLF
//   <bytes> CRLF
//   --B-- CRLF
// (B = "Boundary-" and a fresh upper-case UUID, N = the name percent-encoded,
// so it holds no quote, CR or LF) is written on a worker thread into a new
// private file (0600) in the temporary folder under our cache folder and
// streamed from there; that file is removed on every path once the transfer
// is over.
//
// upload() gives the answer of a 200 with "fileUrl", else throws:
//   writing the body fails        FileSystemError; nothing sent
//   the transfer fails            URLError (no connection, time-out, TLS, an
//                                 answer whose body broke off or is too large)
//   the answer is not HTTP        NetworkError::responceInvalid
//   any status other than 200     NetworkError::requestFailed (logged on the UI logger)
//   no JSON or no "fileUrl"       the DecodingError
// A file that cannot be removed afterwards is logged, not thrown. Several
// uploads may run at once. Call on any thread with an event loop; the
// transfer runs on the shared session's thread.
class MIVORA_EXPORT FileUploadService
{
public:
    using Input = FileUploadInput;
    using Output = FileUploadOutput;

    // The MIME type (type/subtype) of a path extension; throws when it has none.
    using MIMETypeLookup = std::function<QString(const QString &pathExtension)>;

    FileUploadInput fileUploadInput;

    // Looks up the MIME type of `pathExtension` first: its error is thrown
    // and nothing is sent when there is none.
    static QCoro::Task<FileUploadOutput> upload(
        QByteArray data, QString filename, QString pathExtension, MIMETypeLookup mimeTypeOf);
    static QCoro::Task<FileUploadOutput> upload(FileUploadInput input);

    // "<REST base>upload".
    static QUrl uploadURL();
    // "Boundary-" and a fresh UUID in upper case.
    static QString makeBoundary();
    // The bytes before and after the file's bytes.
    static QByteArray bodyHead(const QString &boundary, const QString &filename);
    static QByteArray bodyTail(const QString &boundary);
    // The folder of the body files (created 0700 when missing).
    static QString temporaryFolder();
};

} // namespace mivora
