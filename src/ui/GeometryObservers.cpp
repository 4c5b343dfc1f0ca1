/*
 * Reports where items lie in a chosen coordinate space, and when an animated value lands on its
 * target. The observer base waits for componentComplete, then follows its target's window while
 * the target appears; check reads the frame through CoordinateSpace::frameIn around each drawn
 * frame. A reading that differs from the last goes to changed, where the subclasses part ways: one
 * emits at once and skips empty frames, one emits later, one keeps just the origin. The animation
 * observer stands apart and compares on writes of its value.
 */
#include "ui/GeometryObservers.h"

#include "ui/Appearance.h"
#include "ui/EnvironmentValues.h"

#include <QQuickWindow>
#include <QtQml/qqml.h>

namespace mivora {

CoordinateSpace::CoordinateSpace(QObject *parent)
    : QObject(parent)
{ }

void CoordinateSpace::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    emit nameChanged();
}

QQuickItem *CoordinateSpace::find(const QQuickItem *item, const QString &name)
{
    for (const QQuickItem *at = item; at; at = EnvironmentValues::environmentParent(at)) {
        // The false argument looks the attached object up without creating one, so the walk adds
        // nothing to unnamed items.
        auto *space
            = qobject_cast<CoordinateSpace *>(qmlAttachedPropertiesObject<CoordinateSpace>(at, false));
        if (space && space->name() == name)
            return const_cast<QQuickItem *>(at);
    }
    return nullptr;
}

QRectF CoordinateSpace::frameIn(const QQuickItem *item, const QVariant &space)
{
    const QRectF bounds(0, 0, item->width(), item->height());
    // `item` must not be null. A null item pointer in `space` fails this test and ends at the
    // scene, as does a value that is neither a name nor Kind::local.
    if (auto *other = space.value<QQuickItem *>())
        return item->mapRectToItem(other, bounds);
    if (space.typeId() == QMetaType::QString) {
        if (QQuickItem *named = find(item, space.toString()))
            return item->mapRectToItem(named, bounds);
        return item->mapRectToScene(bounds);
    }
    if (space.toInt() == static_cast<int>(Kind::local))
        return bounds;
    return item->mapRectToScene(bounds);
}

GeometryObserver::GeometryObserver(QObject *parent)
    : QObject(parent)
{ }

void GeometryObserver::setTarget(QQuickItem *target)
{
    if (m_target == target)
        return;
    m_target = target;
    // Before completion the target is just stored, and componentComplete attaches it.
    if (m_complete)
        attach();
    emit targetChanged();
}

void GeometryObserver::setCoordinateSpace(const QVariant &space)
{
    m_space = space;
    // The last frame is kept, so a new space that gives the same four numbers reports nothing.
    if (m_complete)
        check();
    emit coordinateSpaceChanged();
}

void GeometryObserver::componentComplete()
{
    m_complete = true;
    if (!m_target)
        m_target = qobject_cast<QQuickItem *>(parent());
    attach();
}

void GeometryObserver::attach()
{
    delete m_watcher;
    m_watcher = nullptr;
    // Makes the first reading of the new target count as a change, even where the old one lay.
    m_last.reset();
    if (!m_target) {
        // Without a watcher the window comes out null, which drops the old frame connections.
        watchWindow();
        return;
    }
    m_watcher = new AppearanceWatcher(m_target, this);
    connect(m_watcher, &AppearanceWatcher::appeared, this, &GeometryObserver::watchWindow);
    connect(m_watcher, &AppearanceWatcher::disappeared, this, &GeometryObserver::watchWindow);
    connect(m_target, &QQuickItem::windowChanged, this, &GeometryObserver::watchWindow);
    watchWindow();
}

void GeometryObserver::watchWindow()
{
    QQuickWindow *window = m_watcher && m_watcher->isAppeared() ? m_target->window() : nullptr;
    // Connections are remade for another window only, so repeated signals don't double them.
    if (window != m_window) {
        disconnect(m_beforeFrame);
        disconnect(m_afterFrame);
        m_window = window;
        if (window) {
            m_beforeFrame = connect(window, &QQuickWindow::afterAnimating, this, &GeometryObserver::check);
            // Emitted where the frame was drawn (possibly a render thread).
            m_afterFrame = connect(
                window, &QQuickWindow::frameSwapped, this, &GeometryObserver::check, Qt::QueuedConnection);
        }
    }
    if (window)
        check();
}

void GeometryObserver::check()
{
    if (!m_target || !m_window)
        return;
    const QRectF frame = CoordinateSpace::frameIn(m_target, m_space);
    // Exact comparison: QRectF's own equality allows for rounding.
    if (m_last && m_last->x() == frame.x() && m_last->y() == frame.y() && m_last->width() == frame.width()
        && m_last->height() == frame.height()) {
        return;
    }
    // Stored before the report, so a handler that leads back into check compares with the new
    // frame.
    m_last = frame;
    changed(frame);
}

void FrameObserver::changed(const QRectF &frame)
{
    // The base has already stored the empty frame: going from 100x50 to 0x50 and back reports
    // 100x50 again.
    if (frame.width() == 0 || frame.height() == 0)
        return;
    emit frameChanged(frame);
}

void NamedFrameObserver::changed(const QRectF &frame)
{
    // The frame is captured by value, so each call delivers its own reading even if later ones
    // came in.
    QMetaObject::invokeMethod(
        this, [this, frame] { emit frameChanged(frame); }, Qt::QueuedConnection);
}

void PositionObserver::changed(const QRectF &frame)
{
    const QPointF origin = frame.topLeft();
    // The position starts at (0, 0), so an item first found there emits nothing.
    if (origin.x() == m_position.x() && origin.y() == m_position.y())
        return;
    m_position = origin;
    emit positionChanged();
}

AnimationEndObserver::AnimationEndObserver(QObject *parent)
    : QObject(parent)
{ }

bool AnimationEndObserver::exactlyEqual(const QVariant &a, const QVariant &b)
{
    switch (a.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        bool ok = false;
        // `ok` keeps text that is no number from passing as 0. The comparison is strict: 0.1 + 0.2
        // does not equal 0.3.
        const double y = b.toDouble(&ok);
        return ok && a.toDouble() == y;
    }
    case QMetaType::QPointF:
    case QMetaType::QPoint: {
        const QPointF x = a.toPointF(), y = b.toPointF();
        // A value that can't convert would read as (0, 0) and match the origin, hence canConvert.
        return b.canConvert<QPointF>() && x.x() == y.x() && x.y() == y.y();
    }
    case QMetaType::QSizeF:
    case QMetaType::QSize: {
        const QSizeF x = a.toSizeF(), y = b.toSizeF();
        return b.canConvert<QSizeF>() && x.width() == y.width() && x.height() == y.height();
    }
    case QMetaType::QRectF:
    case QMetaType::QRect: {
        const QRectF x = a.toRectF(), y = b.toRectF();
        return b.canConvert<QRectF>() && x.x() == y.x() && x.y() == y.y() && x.width() == y.width()
            && x.height() == y.height();
    }
    default:
        return a == b;
    }
}

void AnimationEndObserver::setValue(const QVariant &value)
{
    m_value = value;
    emit valueChanged();
    // Runs after valueChanged, so an end value changed by its handlers counts. Writing the same
    // value again also counts.
    if (m_complete && exactlyEqual(m_value, m_endValue))
        QMetaObject::invokeMethod(this, &AnimationEndObserver::ended, Qt::QueuedConnection);
}

// Never calls `ended`, even when the new target equals the current value; the next write of the
// value decides.
void AnimationEndObserver::setEndValue(const QVariant &value)
{
    m_endValue = value;
    emit endValueChanged();
}

} // namespace mivora

#include "moc_GeometryObservers.cpp"
