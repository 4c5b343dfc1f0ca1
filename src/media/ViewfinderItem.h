#pragma once

#include "core/Export.h"

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace mivora {

class FrameMailbox;

// The camera viewfinder: draws the newest frame of a FrameMailbox, or the
// still image when that was set after the last frame, aspect-filling its
// bounds (centred, cropped). Frames are taken from the mailbox when the scene
// is synchronised, so only the newest one is ever uploaded; the item keeps
// the last one it drew. Without any picture it draws nothing. GUI thread.
class MIVORA_EXPORT ViewfinderItem : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *frames READ frames WRITE setFrames NOTIFY framesChanged)
    Q_PROPERTY(QImage stillImage READ stillImage WRITE setStillImage NOTIFY stillImageChanged)
    // Whether a picture is shown, and how many frames have been drawn.
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY hasPictureChanged)
    Q_PROPERTY(int framesShown READ framesShown NOTIFY framesShownChanged)

public:
    explicit ViewfinderItem(QQuickItem *parent = nullptr);

    QObject *frames() const;
    void setFrames(QObject *frames);
    QImage stillImage() const { return m_still; }
    void setStillImage(const QImage &image);
    bool hasPicture() const { return m_hasPicture; }
    int framesShown() const { return m_framesShown; }

signals:
    void framesChanged();
    void stillImageChanged();
    void hasPictureChanged();
    void framesShownChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void updateViewport();

    QPointer<FrameMailbox> m_frames;
    QImage m_still;
    bool m_stillPending = false;
    bool m_hasPicture = false;
    int m_framesShown = 0;
    bool m_countChanged = false;
};

} // namespace mivora
