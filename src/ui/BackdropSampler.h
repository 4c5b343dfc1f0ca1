#pragma once

#include "core/Export.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace mivora {

class AppearanceWatcher;
class BackdropBlur;

// Draws the part of a blurred backdrop that lies under it, in a rounded
// rectangle of `radius` (clipped to the item's bounds): MaterialFill's
// material layer. Every sampler of one backdrop with one blur radius shares
// one blur of the whole backdrop, made again only when the backdrop changes
// (Qt5Compat FastBlur); each sampler draws its own rectangle of it, read again
// each frame while it appears, so that it follows scrolling. The backdrop must
// not contain samplers (it would draw itself inside its own blur).
// GUI thread only.
class MIVORA_EXPORT BackdropSampler : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *backdrop READ backdrop WRITE setBackdrop NOTIFY backdropChanged)
    Q_PROPERTY(qreal blurRadius READ blurRadius WRITE setBlurRadius NOTIFY blurRadiusChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    // Whether a blur is drawn (a backdrop, a positive blur radius, on screen).
    Q_PROPERTY(bool sampling READ isSampling NOTIFY samplingChanged)
    // How many backdrop blurs exist, over all samplers (for tests).
    Q_PROPERTY(int blurCount READ blurCount NOTIFY samplingChanged)

public:
    explicit BackdropSampler(QQuickItem *parent = nullptr);
    ~BackdropSampler() override;

    QQuickItem *backdrop() const { return m_backdrop; }
    void setBackdrop(QQuickItem *backdrop);
    qreal blurRadius() const { return m_blurRadius; }
    void setBlurRadius(qreal radius);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    bool isSampling() const { return m_blur != nullptr; }
    static int blurCount();

signals:
    void backdropChanged();
    void blurRadiusChanged();
    void radiusChanged();
    void samplingChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void reacquire();
    void watchFrames();
    void follow();

    QPointer<QQuickItem> m_backdrop;
    qreal m_blurRadius = 20;
    qreal m_radius = 0;
    BackdropBlur *m_blur = nullptr;
    AppearanceWatcher *m_watcher = nullptr;
    QMetaObject::Connection m_frameWatch;
    QMetaObject::Connection m_swapWatch;
    QRectF m_sampled;
};

} // namespace mivora
