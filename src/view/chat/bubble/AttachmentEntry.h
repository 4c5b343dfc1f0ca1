#pragma once

#include "core/Export.h"
#include "view/chat/bubble/AttachmentRowState.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroQmlTask>

namespace mivora {

class AttachmentDownloader;

// One entry of an attachment column: what its image, video or file row shows and
// does. Its tasks belong to it: what they bring back after it is gone is dropped
// (a local copy still lands on the shared attachment only while it lives).
// GUI thread.
class MIVORA_EXPORT AttachmentEntry : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mivora::AttachmentRowState *rowState READ rowState WRITE setRowState NOTIFY changed)
    Q_PROPERTY(mivora::AttachmentRef attachment READ attachment WRITE setAttachment NOTIFY changed)
    // Image and video: the local copy when there is one, else the attachment's URL.
    Q_PROPERTY(QUrl source READ source NOTIFY sourceChanged)
    // Image: the size of the local copy's picture (read on a worker); empty while
    // there is no copy or it is no picture.
    Q_PROPERTY(QSize pictureSize READ pictureSize NOTIFY pictureSizeChanged)
    // Image: the picture as decode() last brought it; null before.
    Q_PROPERTY(QImage picture READ picture NOTIFY pictureChanged)
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY pictureChanged)
    // Image: the picture cannot be shown: no local copy could be made (no web
    // URL, an error answer, no connection, a cut body), or the copy is no
    // picture. Cleared when the attachment or its source changes.
    Q_PROPERTY(bool pictureFailed READ pictureFailed NOTIFY pictureFailedChanged)
    // Image, video, file: the file name (AttachData::shownName), "" when none. Quick look
    // takes it as the file's title.
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // Video: "N MB" of its length; file: "N KB" of its size (0 when unknown).
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY changed)
    // File: the document symbol of its URL's extension.
    Q_PROPERTY(QString symbol READ symbol NOTIFY changed)
    // Video: "Full Screen" has a local, existing thumbnail to show.
    Q_PROPERTY(bool canShowFullScreen READ canShowFullScreen NOTIFY changed)

public:
    explicit AttachmentEntry(QObject *parent = nullptr);

    // The downloader entries use (AttachmentDownloader::shared() unless set; tests).
    static AttachmentDownloader *downloader();
    static void setDownloader(AttachmentDownloader *downloader);

    AttachmentRowState *rowState() const { return m_state; }
    void setRowState(AttachmentRowState *state);
    AttachmentRef attachment() const { return m_attachment; }
    void setAttachment(const AttachmentRef &attachment);

    QUrl source() const;
    QSize pictureSize() const { return m_pictureSize; }
    QImage picture() const { return m_picture; }
    bool hasPicture() const { return !m_picture.isNull(); }
    bool pictureFailed() const { return m_pictureFailed; }
    // Decodes the local copy on a worker at the least size that covers `box`
    // (pixels, not empty), under an allocation limit; `picture` follows: at once
    // when the picture was decoded for that box before (DecodedImageCache), else
    // once decoded (of the boxes asked for in one turn of the event loop, the last).
    Q_INVOKABLE void decode(const QSize &box);
    QString title() const;
    QString sizeText() const;
    QString symbol() const;
    bool canShowFullScreen() const;

    // The entry came on screen: its appearance line, and for an image or a video
    // the local copy (when it has none).
    Q_INVOKABLE void appeared();
    // Image and file taps: the file fetched and handed to quick look (image
    // failures on the UI logger, file failures on the global one). Ends when the
    // hand-off does, with no value.
    Q_INVOKABLE QCoro::QmlTask openPreview();
    // Video tap: a message in the error state logs its event on the UI logger and
    // gets no player; else a new player (from 0) over the thumbnail, else the URL,
    // replaces the row's.
    Q_INVOKABLE void playVideo();
    // Video "Full Screen": a local, existing thumbnail goes to quick look; anything
    // else does nothing. True when the slot was written.
    Q_INVOKABLE bool showFullScreen();

Q_SIGNALS:
    void changed();
    void sourceChanged();
    void pictureSizeChanged();
    void pictureChanged();
    void pictureFailedChanged();

private:
    void setSource(const QUrl &source);
    void setPictureSize(const QSize &size);
    void setPicture(const QImage &image);
    void setPictureFailed(bool failed);
    void startDecode();

    QPointer<AttachmentRowState> m_state;
    AttachmentRef m_attachment;
    QUrl m_source;
    QSize m_pictureSize;
    QImage m_picture;
    quint64 m_decodeRequest = 0;
    QSize m_wantedBox; // the box of the decode queued
    bool m_decodeQueued = false;
    bool m_pictureFailed = false;
};

} // namespace mivora
