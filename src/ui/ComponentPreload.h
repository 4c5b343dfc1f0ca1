#pragma once

#include "core/Export.h"

#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>

class QQmlComponent;
class QQuickWindow;

namespace mivora {

// Loads a QML document ahead, off the GUI thread: its types, and the modules
// they import with their plugins, load on Qt's type loader thread, so that a
// view made from the document later (by its URL or its type name, in the same
// engine) is made without waiting for them. The load starts once the window
// the item is in has drawn a frame with the item in its scene: never before
// the view around it has first been drawn, never in a window that is not
// shown. It runs once; the loaded document stays in the engine's type cache
// while the item lives. A document that fails to load is logged
// (mivora.core). GUI thread.
//
//     ComponentPreload { source: Qt.resolvedUrl("ChatView.qml") }
class MIVORA_EXPORT ComponentPreload : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    // The document. A change after the load has started loads nothing more.
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)

public:
    // waiting: not started (no frame drawn with the item yet, or no source).
    enum class Status { waiting, loading, ready, error };
    Q_ENUM(Status)

    explicit ComponentPreload(QQuickItem *parent = nullptr);
    ~ComponentPreload() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    Status status() const { return m_status; }

signals:
    void sourceChanged();
    void statusChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    void watch(QQuickWindow *window);
    void unwatch();
    void frameDrawn();
    void start();
    void takeStatus();

    // What the render thread saw of the window the item is in: a scene with
    // the item synchronised, then a frame of it swapped.
    struct Frames
    {
        std::atomic<bool> synced = false;
        std::atomic<bool> drawn = false;
    };

    QUrl m_source;
    Status m_status = Status::waiting;
    // A frame has been drawn with the item in the scene.
    bool m_drawn = false;
    std::shared_ptr<Frames> m_frames;
    QList<QMetaObject::Connection> m_connections;
    QQmlComponent *m_component = nullptr;
};

} // namespace mivora
