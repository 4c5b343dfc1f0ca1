/*
 * Backs one row of an attachment column: it resolves the attachment to a URL, reads the picture's
 * size, decodes the picture for the box asked for and answers taps. Setting the attachment leads
 * through setSource to the size read, and decode() does nothing until that size is known.
 * appeared() has the downloader make a local copy and then sets the source again, which sends the
 * copy down the same path. Worker answers are matched against m_source or m_decodeRequest on
 * arrival, so that late ones are dropped.
 */
#include "view/chat/bubble/AttachmentEntry.h"

#include "attachments/DataUnits.h"
#include "core/Futures.h"
#include "core/MainThread.h"
#include "logging/SUILoggerService.h"
#include "model/MessageStatus.h"
#include "symbols/SFSymbol.h"
#include "view/chat/bubble/AttachmentDownloader.h"
#include "view/chat/bubble/DecodedImageCache.h"

#include <QFileInfo>
#include <QPointer>

#include <utility>

namespace mivora {

namespace {

// A QPointer, so that downloader() falls back to the shared one once a downloader set here is
// destroyed.
QPointer<AttachmentDownloader> entryDownloader;

} // namespace

AttachmentEntry::AttachmentEntry(QObject *parent)
    : QObject(parent)
{ }

AttachmentDownloader *AttachmentEntry::downloader()
{
    return entryDownloader ? entryDownloader.data() : AttachmentDownloader::shared();
}

void AttachmentEntry::setDownloader(AttachmentDownloader *downloader)
{
    entryDownloader = downloader;
}

void AttachmentEntry::setRowState(AttachmentRowState *state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT changed();
}

void AttachmentEntry::setAttachment(const AttachmentRef &attachment)
{
    if (attachment == m_attachment)
        return;
    m_attachment = attachment;
    Q_EMIT changed();
    // Cleared here as well as in setSource, which returns early when the new attachment has the
    // old one's URL and would leave the old failure standing.
    setPictureFailed(false);
    setSource(m_attachment.get() ? drawnUrl(*m_attachment.get()) : QUrl());
}

QUrl AttachmentEntry::source() const
{
    return m_source;
}

void AttachmentEntry::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
    setPictureFailed(false);
    // An empty box makes a startDecode() already queued return at once. m_decodeQueued stays set,
    // so a decode() for the new source before that turn shares the queued call.
    m_wantedBox = {};
    if (!m_pictureSize.isEmpty() || !m_picture.isNull()) {
        m_pictureSize = {};
        m_picture = {};
        // A decode still running for the old source carries the old number, so its image is
        // dropped when it arrives.
        ++m_decodeRequest;
        Q_EMIT pictureSizeChanged();
        Q_EMIT pictureChanged();
    }
    // Only our own files: a path the server names is not read.
    if (!m_source.isLocalFile() || !m_attachment.get() || m_attachment.get()->type() != AttachType::image
        || !downloader()->isAllowed(m_source))
        return;
    // A size read before is known at once: the row is made at its final size
    // (then checked against the file as it is now).
    setPictureSize(DecodedImageCache::shared().knownSize(m_source.toLocalFile()));
    whenReady(DecodedImageCache::shared().pictureSize(m_source.toLocalFile()), this,
        [this, source](const QSize &size) {
            // The source may have changed while the file was read, and the old file's size must
            // not shape the new row.
            if (source != m_source)
                return;
            setPictureSize(size);
            // setPictureSize passes over an invalid size, so only the flag tells that the file is
            // no picture. A size of 0 x 0 counts as a failure too.
            if (!size.isValid() || size.isEmpty())
                setPictureFailed(true);
        });
}

void AttachmentEntry::setPictureSize(const QSize &size)
{
    if (!size.isValid() || size == m_pictureSize)
        return;
    m_pictureSize = size;
    Q_EMIT pictureSizeChanged();
}

void AttachmentEntry::decode(const QSize &box)
{
    if (!m_source.isLocalFile() || m_pictureSize.isEmpty() || box.isEmpty())
        return;
    // Counted up before the cache is asked: when a kept picture is shown, a decode still running
    // for an earlier box must not replace it.
    ++m_decodeRequest;
    // A picture decoded before (a row made again) shows at once.
    if (const QImage kept = DecodedImageCache::shared().kept(m_source.toLocalFile(), box); !kept.isNull()) {
        // Drops a box still waiting for the queued call, which would otherwise replace the kept
        // picture.
        m_wantedBox = {};
        setPicture(kept);
        return;
    }
    // A row passes through sizes while it is laid out: of those asked for in one
    // turn of the event loop, the last is decoded.
    m_wantedBox = box;
    // With decode(100x100), decode(200x150) and decode(300x200) in one turn and none of them kept,
    // the first queues the call, the others only overwrite m_wantedBox, and 300x200 alone is
    // decoded.
    if (m_decodeQueued)
        return;
    m_decodeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Without this reset no later decode() would queue a call again.
            m_decodeQueued = false;
            startDecode();
        },
        Qt::QueuedConnection);
}

void AttachmentEntry::startDecode()
{
    if (!m_source.isLocalFile() || m_wantedBox.isEmpty())
        return;
    // Read when the call runs, not when it was queued, so it is the number of the latest decode().
    const quint64 request = m_decodeRequest;
    const QSize box = std::exchange(m_wantedBox, {});
    whenReady(DecodedImageCache::shared().picture(m_source.toLocalFile(), box), this,
        [this, request](const QImage &image) {
            // A result for request 3 is dropped when m_decodeRequest has moved on to 4; the
            // picture shown stays until the newer one comes.
            if (request != m_decodeRequest)
                return;
            setPicture(image);
            if (image.isNull())
                setPictureFailed(true);
        });
}

void AttachmentEntry::setPictureFailed(bool failed)
{
    if (failed == m_pictureFailed)
        return;
    m_pictureFailed = failed;
    Q_EMIT pictureFailedChanged();
}

void AttachmentEntry::setPicture(const QImage &image)
{
    // Only null after null is passed over. Two real images are not compared, so an equal picture
    // still signals a change.
    if (image.isNull() && m_picture.isNull())
        return;
    m_picture = image;
    Q_EMIT pictureChanged();
}

QString AttachmentEntry::title() const
{
    return m_attachment.get() ? m_attachment.get()->shownName() : QString();
}

// A missing length or size counts as 0; an attachment that is neither video nor file gives "".
QString AttachmentEntry::sizeText() const
{
    if (!m_attachment.get())
        return {};
    if (const auto video = m_attachment.get()->as<VideoAttachment>())
        return getSizeText(video->length.value_or(0), DataUnits::megabyte);
    if (const auto file = m_attachment.get()->as<FileAttachment>())
        return getSizeText(file->filesize.value_or(0), DataUnits::kilobyte);
    return {};
}

QString AttachmentEntry::symbol() const
{
    if (!m_attachment.get())
        return {};
    if (m_attachment.get()->type() == AttachType::video)
        return QStringLiteral("movieclapper.fill");
    if (const auto file = m_attachment.get()->as<FileAttachment>())
        return SFSymbol::symbolForFileUrl(file->url).rawValue();
    return {};
}

bool AttachmentEntry::canShowFullScreen() const
{
    const auto video = m_attachment.get() ? m_attachment.get()->as<VideoAttachment>() : nullptr;
    // The disk is asked on each call, so the answer turns false once the thumbnail's file is gone.
    return video && video->thumbnail && video->thumbnail->isLocalFile()
        && QFileInfo(video->thumbnail->toLocalFile()).isFile();
}

void AttachmentEntry::appeared()
{
    if (!m_attachment.get())
        return;
    const AttachData data = *m_attachment.get();
    switch (data.type()) {
    case AttachType::image:
        m_attachment.logWithJson(QStringLiteral("ImageRow: onAppeared with image attachment "));
        break;
    case AttachType::file:
        // A file is not fetched for coming on screen: this case ends after its log line, and
        // openPreview() fetches it on a tap.
        m_attachment.logWithJson(QStringLiteral("FileRow: onAppeared with file attachment "));
        return;
    case AttachType::video:
        m_attachment.logWithJson(QStringLiteral("AttachmentRow: onAppeared with video attachment "));
        break;
    default:
        return;
    }
    // The entry may be destroyed while the copy is fetched, so the task holds a QPointer and tests
    // it after the wait.
    asyncOnMainActor([self = QPointer(this), data]() -> QCoro::Task<> {
        co_await downloader()->storeLocalCopy(data, QPointer<QObject>(self.data()));
        if (!self)
            co_return;
        // storeLocalCopy returns no result, so success shows only in drawnUrl now giving a local
        // file.
        const QUrl drawn = drawnUrl(data);
        // Comes before the failure flag is raised, because setSource clears that flag when the URL
        // changes.
        self->setSource(drawn);
        // No copy came: the picture cannot be shown.
        if (data.type() == AttachType::image && self->m_attachment.get()
            && self->m_attachment.get()->attachment() == data.attachment() && !drawn.isLocalFile())
            self->setPictureFailed(true);
    });
}

QCoro::QmlTask AttachmentEntry::openPreview()
{
    if (!m_attachment.get())
        return []() -> QCoro::Task<> { co_return; }();
    const AttachData data = *m_attachment.get();
    auto logger = data.type() == AttachType::image ? sharedLoggerService().ui.wrappedValue()
                                                   : sharedLoggerService().global.wrappedValue();
    // Everything is passed as a parameter, not captured: parameters are copied into the
    // coroutine's frame, while captures would die with this temporary lambda at the first
    // suspension.
    return [](AttachData data, std::shared_ptr<ChatLogger> logger, QPointer<QObject> self) -> QCoro::Task<> {
        co_await downloader()->openPreview(std::move(data), std::move(logger), self);
    }(data, logger, QPointer<QObject>(this));
}

void AttachmentEntry::playVideo()
{
    const auto video = m_attachment.get() ? m_attachment.get()->as<VideoAttachment>() : nullptr;
    if (!video || !m_state)
        return;
    const std::shared_ptr<ChatMessage> message = m_state->message().get();
    if (message && message->status && message->status->isError()) {
        // An error state without an event logs nothing, but still gets no player.
        if (const std::optional<LogEvent> &event = message->status->errorEvent())
            sharedLoggerService().ui->error(event->message(), event->error());
        return;
    }
    const QUrl source = video->thumbnail ? *video->thumbnail : drawnUrl(*m_attachment.get());
    if (!downloader()->isAllowed(source)) {
        // Names only the scheme, so the refused URL itself stays out of the log.
        sharedLoggerService().global->error(
            QStringLiteral("Failed to load file: Not a web URL: ") + source.scheme());
        return;
    }
    m_state->setPlayer(VideoPlayer::make(source));
}

bool AttachmentEntry::showFullScreen()
{
    if (!canShowFullScreen())
        return false;
    // canShowFullScreen() has just established that there is a video with a thumbnail, so neither
    // is tested again.
    const auto video = m_attachment.get()->as<VideoAttachment>();
    downloader()->writeQuickPreview(video->thumbnail->toLocalFile(), video->filename);
    return true;
}

} // namespace mivora

#include "moc_AttachmentEntry.cpp"
