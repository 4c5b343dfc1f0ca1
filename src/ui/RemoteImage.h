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
// that are no picture end in Error, without a message, keep nothing, and no new
// size fetches them again. A source the server failed (an error status, or no
// picture) is Error at once, with no GET, for any item made within 30 s; a
// transfer that failed is not remembered. Drawn to fill the item, cropped,
// aspect kept; decoded on a worker so that it covers `sourceSize` (when set),
// one decode at a time: a newer size asked before the decode starts is the
// size it decodes at, and a decode a newer size overtakes once started is
// neither kept nor shown. The picture shown stays until the one of a new size
// is ready; if fetching it again for a new size fails, it stays at its size.
//
// What every item together holds is bounded, whatever their number: the bodies
// kept to decode a new size again share one budget of 16 MiB (the least lately
// used go first; a larger body is not kept), and at most 4 items fetch or
// decode at once (each holding its body, up to 64 MiB, meanwhile; the others
// wait their turn, holding nothing). A new size whose body is no longer kept
// fetches it again: one GET. Pictures decoded lately are kept too (16 MiB) for
// any item, and shown again at once.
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
    // The source at the size asked: kept, decoded from a kept body, or fetched.
    void load();
    // The picture kept for the source and size, shown at once; false when none is.
    bool showKept();
    // The one place a GET of the source starts.
    void fetch();
    // Decodes `body` at the size asked, after the decode running if one is.
    void decode(const QByteArray &body);
    // The decode under way, if any, is of no more use, nor is its body.
    void dropDecode();
    void stop();
    void finish(Status status, const QImage &image = {});
    // A turn to fetch or decode, shared by every item: true when this item has
    // one; else it waits in line and load() runs again once its turn comes.
    bool takeTurn();
    // Gives the turn to the next item in line when this one no longer fetches
    // or decodes (or stopped).
    void giveBackTurn();
    void giveBackTurnIfIdle();

    QUrl m_source;
    QSize m_sourceSize;
    Status m_status = Status::Null;
    QImage m_image;
    // The size asked when m_image was decoded.
    QSize m_shownSize;
    // The GET of the source, while it runs; it decodes at the size then asked.
    QPointer<QNetworkReply> m_task;
    // Bumped by every new source and stop: results for an earlier one are dropped.
    quint64 m_generation = 0;
    // A GET of the source for a new size failed: the picture shown stays at
    // its size, and no size fetches again.
    bool m_fetchFailed = false;
    bool m_hasTurn = false;
    bool m_waitingForTurn = false;
    struct Decode;
    // The decode under way, if any.
    std::shared_ptr<Decode> m_decode;
};

} // namespace mivora
