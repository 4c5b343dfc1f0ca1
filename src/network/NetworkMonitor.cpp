/*
 * Reduces the paths a source reports to a connected or disconnected status. The constructor
 * connects first, then brings source and monitor to the GUI thread and starts there, so no early
 * path is missed. Each path then passes through pathUpdated() until a usable one ends the watch.
 */
#include "network/NetworkMonitor.h"

#include <QCoreApplication>
#include <QThread>

namespace mivora {

QString toString(NetworkStatus status)
{
    return status == NetworkStatus::connected ? QStringLiteral("connected") : QStringLiteral("disconnected");
}

std::optional<NetworkStatus> networkStatusFromString(QStringView text)
{
    if (text == QLatin1String("connected"))
        return NetworkStatus::connected;
    if (text == QLatin1String("disconnected"))
        return NetworkStatus::disconnected;
    return std::nullopt;
}

NetworkMonitor::NetworkMonitor(std::unique_ptr<NetworkPathSource> source)
    : m_source(std::move(source))
{
    // Each path becomes its own later step on the GUI thread.
    connect(m_source.get(), &NetworkPathSource::pathUpdated, this, &NetworkMonitor::pathUpdated,
        Qt::QueuedConnection);
    QCoreApplication *app = QCoreApplication::instance();
    if (app && thread() != app->thread()) {
        // The source is no child of the monitor, so it has to be moved by itself. start() is
        // posted after both moves and therefore runs on the GUI thread.
        m_source->moveToThread(app->thread());
        moveToThread(app->thread());
        QMetaObject::invokeMethod(this, &NetworkMonitor::start, Qt::QueuedConnection);
    } else {
        start();
    }
}

NetworkMonitor::~NetworkMonitor() = default;

std::shared_ptr<NetworkMonitor> NetworkMonitor::shared()
{
    // The pointer is never deleted, so no static destructor takes the monitor down at exit.
    static auto *monitor = new std::shared_ptr<NetworkMonitor>(
        new NetworkMonitor(std::make_unique<SystemNetworkPathSource>()));
    return *monitor;
}

void NetworkMonitor::start()
{
    m_source->start();
}

void NetworkMonitor::pathUpdated(NetworkPathSource::Status path)
{
    // Paths already queued when the watch ended still arrive; dropping them keeps the connected
    // status final.
    if (!m_watching)
        return;
    if (path == NetworkPathSource::Status::satisfied) {
        m_status = NetworkStatus::connected;
        m_watching = false;
        m_source->cancel();
    } else {
        m_status = NetworkStatus::disconnected;
    }
    Q_EMIT statusChanged();
}

Factory<NetworkMonitor> keys::connectionMonitor(Container &container)
{
    return container.makeFactory<NetworkMonitor>(__func__, [] { return NetworkMonitor::shared(); })
        .singleton();
}

} // namespace mivora

#include "moc_NetworkMonitor.cpp"
