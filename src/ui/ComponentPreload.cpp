/*
 * Waits for a drawn frame that includes the item, then compiles the source document
 * asynchronously. Entering a window connects to its frame signals; flags set on the rendering side
 * record a synchronisation followed by a swap, and a queued call brings the result to
 * frameDrawn(), which disconnects and starts the load. From then on takeStatus() translates the
 * component's status into the item's own.
 */
#include "ui/ComponentPreload.h"

#include "core/LoggingCategories.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

namespace mivora {

ComponentPreload::ComponentPreload(QQuickItem *parent)
    : QQuickItem(parent)
{ }

ComponentPreload::~ComponentPreload()
{
    unwatch();
}

void ComponentPreload::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    emit sourceChanged();
    if (m_drawn)
        start();
}

void ComponentPreload::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    // Once a frame has been drawn, moving to another window changes nothing; before that, each
    // window starts with fresh flags.
    if (change == ItemSceneChange && !m_drawn) {
        unwatch();
        if (data.window)
            watch(data.window);
    }
}

void ComponentPreload::watch(QQuickWindow *window)
{
    // The render thread's signals (the GUI thread's with the basic render loop),
    // in order: a scene synchronised after the item entered it, then its frame
    // swapped. The state is shared: the item may go while a frame is drawn.
    auto frames = std::make_shared<Frames>();
    m_frames = frames;
    m_connections = {
        connect(
            window, &QQuickWindow::afterSynchronizing, this, [frames] { frames->synced = true; },
            Qt::DirectConnection),
        connect(
            window, &QQuickWindow::frameSwapped, this,
            [frames] {
                if (frames->synced)
                    frames->drawn = true;
            },
            Qt::DirectConnection),
        connect(
            window, &QQuickWindow::frameSwapped, this, &ComponentPreload::frameDrawn, Qt::QueuedConnection),
    };
}

void ComponentPreload::unwatch()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_frames.reset();
}

void ComponentPreload::frameDrawn()
{
    // A call queued before unwatch() can still arrive afterwards, or after a move to another
    // window, so the current flags are tested again.
    if (m_drawn || !m_frames || !m_frames->drawn)
        return;
    m_drawn = true;
    unwatch();
    start();
}

void ComponentPreload::start()
{
    QQmlEngine *engine = qmlEngine(this);
    // The component is kept even after an error, so a later source neither replaces it nor
    // retries.
    if (m_component || m_source.isEmpty() || !engine)
        return;
    m_component = new QQmlComponent(engine, m_source, QQmlComponent::Asynchronous, this);
    connect(m_component, &QQmlComponent::statusChanged, this, &ComponentPreload::takeStatus);
    // Called directly as well, since a document that is already loaded may be ready before the
    // signal is connected.
    takeStatus();
}

void ComponentPreload::takeStatus()
{
    Status status = Status::loading;
    switch (m_component->status()) {
    case QQmlComponent::Ready:
        status = Status::ready;
        break;
    case QQmlComponent::Error:
        status = Status::error;
        qCWarning(lcCore).noquote() << "Could not load" << m_source.toString()
                                    << "ahead:" << m_component->errorString();
        break;
    case QQmlComponent::Null:
    case QQmlComponent::Loading:
        break;
    }
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

} // namespace mivora

#include "moc_ComponentPreload.cpp"
