/*
 * Shows one picture at a time, a camera frame or a still image, as a single scene graph image node
 * cropped to fill the item. Setters and geometry changes only store state, tell the mailbox the
 * wanted size and request an update. updatePaintNode does the drawing when the scene is
 * synchronised, taking at most one picture per pass. The signals it raises are queued, so QML
 * handlers run later from the item's event loop and not in the middle of the synchronisation.
 */
#include "media/ViewfinderItem.h"

#include "media/Camera.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

namespace mivora {

ViewfinderItem::ViewfinderItem(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

QObject *ViewfinderItem::frames() const
{
    return m_frames.data();
}

void ViewfinderItem::setFrames(QObject *frames)
{
    // An object of another class casts to null and so clears the source, just as null does.
    auto *mailbox = qobject_cast<FrameMailbox *>(frames);
    if (mailbox == m_frames)
        return;
    // Without this the previous mailbox would go on requesting repaints.
    if (m_frames)
        disconnect(m_frames, nullptr, this, nullptr);
    m_frames = mailbox;
    if (m_frames)
        connect(m_frames, &FrameMailbox::frameAvailable, this, &QQuickItem::update, Qt::QueuedConnection);
    updateViewport();
    emit framesChanged();
    update();
}

void ViewfinderItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    updateViewport();
    update();
}

void ViewfinderItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        updateViewport();
}

void ViewfinderItem::updateViewport()
{
    if (!m_frames)
        return;
    // Before the item is in a window the ratio is 1; itemChange reports the size again once there
    // is one. A 400x300 item at ratio 2 asks for 800x600 pixels.
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    m_frames->setViewportSize((size() * ratio).toSize());
}

void ViewfinderItem::setStillImage(const QImage &image)
{
    m_still = image;
    // A null image is stored but never pending, so the node keeps the picture it has.
    m_stillPending = !image.isNull();
    emit stillImageChanged();
    update();
}

QSGNode *ViewfinderItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(oldNode);
    QImage picture = m_frames ? m_frames->take() : QImage();
    if (!picture.isNull()) {
        ++m_framesShown;
        m_stillPending = false;
        m_countChanged = true;
        // Several frames may be drawn before the queued calls run; the first call clears the flag
        // and emits, the others find it cleared.
        QMetaObject::invokeMethod(this, [this] {
            if (m_countChanged) {
                m_countChanged = false;
                emit framesShownChanged();
            }
        }, Qt::QueuedConnection);
    } else if (m_stillPending) {
        picture = m_still;
        m_stillPending = false;
    }
    if (!picture.isNull()) {
        if (!node) {
            node = window()->createImageNode();
            // The node deletes the old texture when a new one is set, and the last one with
            // itself.
            node->setOwnsTexture(true);
            node->setFiltering(QSGTexture::Linear);
        }
        node->setTexture(window()->createTextureFromImage(picture));
        if (!m_hasPicture) {
            m_hasPicture = true;
            QMetaObject::invokeMethod(this, &ViewfinderItem::hasPictureChanged, Qt::QueuedConnection);
        }
    }
    if (!node)
        return nullptr;
    // Aspect fill: the centred part of the picture with the item's aspect ratio.
    const QSizeF size = node->texture()->textureSize();
    const QRectF bounds = boundingRect();
    // Either empty size would lead to a division by zero below.
    if (size.isEmpty() || bounds.isEmpty()) {
        node->setRect(QRectF());
        return node;
    }
    // The larger ratio leaves no gap. A 1920x1080 picture in a 300x300 item scales by 300/1080, so
    // 1080x1080 of it shows, starting at x = 420.
    const qreal scale = std::max(bounds.width() / size.width(), bounds.height() / size.height());
    const QSizeF shown(bounds.width() / scale, bounds.height() / scale);
    node->setSourceRect(QRectF(QPointF((size.width() - shown.width()) / 2, (size.height() - shown.height()) / 2), shown));
    node->setRect(bounds);
    return node;
}

} // namespace mivora

#include "moc_ViewfinderItem.cpp"
