#pragma once

#include "core/Export.h"
#include "network/URLError.h"

#include <QByteArray>

#include <chrono>
#include <optional>

class QNetworkReply;

namespace mivora {

// What one transfer may take from a server: how long it may go without a
// byte moving, and how many bytes its answer's body may bring. Every request
// of the library is armed with its limits as it is sent, so that no server
// can make it wait, hold or write without end. A plain value; any thread.
struct MIVORA_EXPORT TransferLimits
{
    // No byte sent or received for this long fails a transfer: the usual
    // request time-out of HTTP clients. A slow link that moves a byte now and
    // then never reaches it; a server that stalls does.
    static constexpr std::chrono::milliseconds defaultIdleTimeout {60'000};
    // The answer of an API call, a token renewal or an upload: JSON of a few
    // kB, held in memory and parsed whole.
    static constexpr qint64 maxAnswerSize = 8 * 1024 * 1024;
    // What Qt's network thread may hold of a body ahead of the thread that
    // reads it: past this it stops reading the socket (over HTTP/1.1) until
    // the reader has taken some, however long that thread is busy.
    static constexpr qint64 readBufferSize = 256 * 1024;

    std::chrono::milliseconds idleTimeout = defaultIdleTimeout;
    qint64 maxBodySize = maxAnswerSize;

    // Watches `reply`, sent just now (before the event loop runs again), on
    // its thread, until it finishes. It is aborted when no byte has moved for
    // idleTimeout (connecting, sending or receiving, redirects too; 0 or less
    // means defaultIdleTimeout), when the Content-Length of its answer says
    // more than maxBodySize, or as soon as the body bytes received pass
    // maxBodySize: before a reader connected after this call can take the
    // chunk that passes it. It then finishes as Qt's abort() finishes it
    // (OperationCanceledError, inside that call), and failureOf() says why.
    //
    // What Qt holds of the body is bounded too: the reply's read buffer is
    // readBufferSize, and the watch takes each chunk from it as it comes,
    // keeping it for read(), so that a reader who reads only once the reply
    // finished never leaves the buffer full (which would stall the transfer).
    // Read the body with read() only. A request that may go over HTTP/2 (its
    // Http2AllowedAttribute not false, as by default, or Http2DirectAttribute
    // set) gets no read buffer:
    // Qt 6.4 grants an HTTP/2 stream more data as it arrives, not as it is
    // read, so a buffer bounds nothing there, and it was seen to stall such a
    // stream. The library's own requests never ask for HTTP/2
    // (URLRequest::askForCheckableBody).
    void arm(QNetworkReply *reply) const;

    // What has arrived of the body of `reply` and not yet been read, armed or
    // not; counted against its cap.
    static QByteArray read(QNetworkReply &reply);

    // Why its limits ended `reply`: URLError TimeoutError for the idle
    // time-out, UnknownContentError for a body over its cap. Nothing when
    // they did not (it finished, failed or was aborted by someone else).
    // Read it before any other error of the reply.
    static std::optional<URLError> failureOf(const QNetworkReply &reply);

    // For tests: every idle time-out armed from now on lasts `timeout`,
    // whatever its own; nothing gives each its own again. Call on the thread
    // the requests are sent on.
    static void setIdleTimeoutForTesting(std::optional<std::chrono::milliseconds> timeout);
};

} // namespace mivora
