#pragma once

#include "core/Export.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace mivora {

// The base of the library's layouts: places the visible child items, in
// child order, once per frame (in the polish pass before drawing), however
// many children were added, resized, shown or hidden since the last frame.
// The children come from the QML content, or one per model entry from
// `model` and `delegate` (as a Repeater makes them; the delegate sees `index`
// and `modelData`). Children keep their own size; the layout sets only their
// position and its own implicit size. Under LayoutMirroring (as the layout
// itself sees it) the layouts place from the right edge: leading is right.
// GUI thread only.
class MIVORA_EXPORT ChildrenLayout : public QQuickItem
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QVariant model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QQmlComponent *delegate READ delegate WRITE setDelegate NOTIFY delegateChanged)
    // How many times the children have been placed, for tests and benchmarks.
    Q_PROPERTY(int layoutCount READ layoutCount NOTIFY laidOut)

public:
    explicit ChildrenLayout(QQuickItem *parent = nullptr);

    QVariant model() const { return m_model; }
    void setModel(const QVariant &model);
    QQmlComponent *delegate() const { return m_delegate; }
    void setDelegate(QQmlComponent *delegate);
    int layoutCount() const { return m_layoutCount; }

    // The children that take part, in order: visible items other than
    // repeaters.
    QList<QQuickItem *> arrangedItems() const;

signals:
    void modelChanged();
    void delegateChanged();
    void laidOut();

protected:
    // Places `items` (sizes and positions are theirs to read and set).
    virtual void arrange(const QList<QQuickItem *> &items) = 0;
    // Whether a change of the layout's own geometry changes the placement;
    // by default a change of width does.
    virtual bool placementDependsOn(const QRectF &newGeometry, const QRectF &oldGeometry) const
    {
        return newGeometry.width() != oldGeometry.width();
    }

    void componentComplete() override;
    void updatePolish() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    // Asks for a new placement before the next frame.
    void relayout() { polish(); }
    // Whether LayoutMirroring is on for the layout (false outside a QML engine).
    bool isMirrored() const;

private Q_SLOTS:
    void mirroringChanged();

private:
    void watch(QQuickItem *child);
    void ensureRepeater();
    void watchMirroring();

    QVariant m_model;
    QPointer<QQmlComponent> m_delegate;
    QPointer<QQuickItem> m_repeater;
    // Follows the layout's LayoutMirroring.enabled (attached properties of
    // QtQuick have no public C++ reader).
    QPointer<QObject> m_mirroring;
    int m_layoutCount = 0;
};

} // namespace mivora
