#pragma once

#include "core/Export.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QSize>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QNetworkReply;

namespace mivora {

// A picture the views fetch by URL, through the library's network layer and
// never the engine's network access (a host's access factory stays the host's):
// one GET of an http(s) URL on the download session
// (NetworkService::downloadSession()). Only a whole 2xx answer that decodes is
// shown; a body that broke off, an error answer, a refused connection or bytes
// that are no picture end in Error, without a message, and no new size fetches
// it again (a new source or a new item does). Drawn to fill the item, cropped,
// aspect kept; decoded on a worker so that it covers `sourceSize` (when set),
// one decode at a time: a decode a newer size overtakes before it starts does
// not run, and its picture is neither kept nor shown. The item keeps the body
// of its source (up to 64 MiB) while it shows it: a new `sourceSize` decodes
// again from it, without a fetch, and the picture shown stays until the new
// one is ready. Pictures decoded lately, and the bodies fetched lately, are
// also kept in memory (a few MB each) for any item, and shown again at once.
// GUI thread.
//     RemoteImage { anchors.fill: parent; source: "https://shop.example/chair.jpg" }
class MIVORA_EXPORT RemoteImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    // An http(s) URL; empty: Null; anything else: Error.
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    // The size, in pixels, the picture is decoded to cover; invalid: its own size.
    Q_PROPERTY(QSize sourceSize READ sourceSize WRITE setSourceSize NOTIFY sourceSizeChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)

public:
    enum class Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit RemoteImage(QQuickItem *parent = nullptr);
    ~RemoteImage() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    QSize sourceSize() const { return m_sourceSize; }
    void setSourceSize(const QSize &size);
    Status status() const { return m_status; }
    // The picture shown; null unless Ready.
    QImage image() const { return m_image; }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void sourceChanged();
    void sourceSizeChanged();
    void statusChanged();

protected:
    void componentComplete() override;

private:
    // The source at the size asked: kept, decoded from the kept body, or fetched.
    void load();
    // The picture kept for the source and size, shown at once; false when none is.
    bool showKept();
    // The one place a GET of the source starts.
    void fetch();
    // Decodes the body at the size asked, after the decode running if one is.
    void decode();
    // The decode running, if any, is of no more use.
    void supersede();
    void stop();
    void finish(Status status, const QImage &image = {});

    QUrl m_source;
    QSize m_sourceSize;
    Status m_status = Status::Null;
    QImage m_image;
    // The GET of the source, while it runs; it decodes at the size then asked.
    QPointer<QNetworkReply> m_task;
    // Bumped by every new source and stop: results for an earlier one are dropped.
    quint64 m_generation = 0;
    // The body of the source, once fetched; null before.
    QByteArray m_body;
    struct Decode;
    // The decode under way, if any.
    std::shared_ptr<Decode> m_decode;
};

} // namespace mivora
