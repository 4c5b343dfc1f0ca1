#pragma once

#include "core/Export.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QRectF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace mivora {

class AppearanceWatcher;

// Names an item as a coordinate space for the observers inside it:
//     Flickable { CoordinateSpace.name: "list"; ... }
//     FrameObserver { coordinateSpace: "list" }
// A space is given to an observer as CoordinateSpace.Kind.global (the window's
// scene), CoordinateSpace.Kind.local (the observed item itself), the name of an
// outer item (looked up along the environment's chain, nearest first; an
// unknown name counts as global) or an item. GUI thread only.
class MIVORA_EXPORT CoordinateSpace : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("CoordinateSpace is an attached property")
    QML_ATTACHED(CoordinateSpace)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)

public:
    enum class Kind { global, local };
    Q_ENUM(Kind)

    explicit CoordinateSpace(QObject *parent = nullptr);
    static CoordinateSpace *qmlAttachedProperties(QObject *object) { return new CoordinateSpace(object); }

    QString name() const { return m_name; }
    void setName(const QString &name);

    // The nearest item around `item` (itself included) named `name`; null for none.
    static QQuickItem *find(const QQuickItem *item, const QString &name);
    // `item`'s bounds in `space` (a Kind, a name or an item, as above).
    static QRectF frameIn(const QQuickItem *item, const QVariant &space);

signals:
    void nameChanged();

private:
    QString m_name;
};

// Follows where an item lies in a coordinate space: while the item appears,
// its frame in the space is read once per frame of its window (before the
// frame is drawn and again after it is shown, so that moves made by layouts
// in that frame count too) and once when it appears; a change, caused by the
// item or any item around it, is reported to `changed`. The observed item is
// `target`, by default the item the observer is declared in. GUI thread only.
class MIVORA_EXPORT GeometryObserver : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ANONYMOUS
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(
        QVariant coordinateSpace READ coordinateSpace WRITE setCoordinateSpace NOTIFY coordinateSpaceChanged)

public:
    explicit GeometryObserver(QObject *parent = nullptr);

    QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *target);
    QVariant coordinateSpace() const { return m_space; }
    void setCoordinateSpace(const QVariant &space);

    void classBegin() override { }
    void componentComplete() override;

signals:
    void targetChanged();
    void coordinateSpaceChanged();

protected:
    // The frame read differs from the one read before.
    virtual void changed(const QRectF &frame) = 0;

private:
    void attach();
    void watchWindow();
    void check();

    QPointer<QQuickItem> m_target;
    QVariant m_space = QVariant::fromValue(CoordinateSpace::Kind::global);
    AppearanceWatcher *m_watcher = nullptr;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_beforeFrame;
    QMetaObject::Connection m_afterFrame;
    std::optional<QRectF> m_last;
    bool m_complete = false;
};

// Reports the observed item's frame in its space each time it changes, at
// once (inside the frame that moved it); empty frames (no width or no height)
// are not reported.
//     FrameObserver { onFrameChanged: (frame) => console.log(frame) }
class MIVORA_EXPORT FrameObserver : public GeometryObserver
{
    Q_OBJECT
    QML_ELEMENT

public:
    using GeometryObserver::GeometryObserver;

signals:
    void frameChanged(QRectF frame);

protected:
    void changed(const QRectF &frame) override;
};

// Reports the observed item's frame in a named space each time it changes,
// empty frames too, each change in a call of its own made later on the GUI
// thread (never inside the frame that moved it); calls due to an observer that
// is gone by then are dropped.
//     NamedFrameObserver { coordinateSpace: "list"; onFrameChanged: (frame) => ... }
class MIVORA_EXPORT NamedFrameObserver : public GeometryObserver
{
    Q_OBJECT
    QML_ELEMENT

public:
    using GeometryObserver::GeometryObserver;

signals:
    void frameChanged(QRectF frame);

protected:
    void changed(const QRectF &frame) override;
};

// Writes the observed item's origin in its space into `position` each time
// the origin changes (a change of size alone writes nothing).
class MIVORA_EXPORT PositionObserver : public GeometryObserver
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QPointF position READ position NOTIFY positionChanged)

public:
    using GeometryObserver::GeometryObserver;
    QPointF position() const { return m_position; }

signals:
    void positionChanged();

protected:
    void changed(const QRectF &frame) override;

private:
    QPointF m_position;
};

// Tells when an animated value reaches its target: `value` is the animated
// value (bound to the animated property), `endValue` the target. Every write
// of `value` exactly equal to `endValue` (no tolerance; numbers, points, sizes
// and rectangles by their components) makes one call of `ended`, later on the
// GUI thread, never inside the write; interpolated values call nothing. The
// values given while the object is built call nothing. Calls due to an
// observer that is gone by then are dropped.
//     AnimationEndObserver { value: box.x; endValue: box.targetX; onEnded: ... }
class MIVORA_EXPORT AnimationEndObserver : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(QVariant endValue READ endValue WRITE setEndValue NOTIFY endValueChanged)

public:
    explicit AnimationEndObserver(QObject *parent = nullptr);

    QVariant value() const { return m_value; }
    void setValue(const QVariant &value);
    QVariant endValue() const { return m_endValue; }
    void setEndValue(const QVariant &value);

    static bool exactlyEqual(const QVariant &a, const QVariant &b);

    void classBegin() override { m_complete = false; }
    void componentComplete() override { m_complete = true; }

signals:
    void valueChanged();
    void endValueChanged();
    void ended();

private:
    QVariant m_value;
    QVariant m_endValue;
    bool m_complete = true;
};

} // namespace mivora
