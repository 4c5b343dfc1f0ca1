#pragma once

#include "core/Export.h"
#include "core/di/Container.h"
#include "platform/reachability/NetworkPathSource.h"

#include <QObject>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

namespace mivora {

// Whether the network is usable; the raw values are "connected" and "disconnected".
enum class NetworkStatus { connected, disconnected };

MIVORA_EXPORT QString toString(NetworkStatus status);
// Exactly "connected" or "disconnected" (case-sensitive); else nothing.
MIVORA_EXPORT std::optional<NetworkStatus> networkStatusFromString(QStringView text);

// Watches the device's network path until it first sees a usable network:
// status() is unknown (nothing) at first, disconnected while the paths seen are
// not usable, and connected from the first usable path on, for good (the watch
// then stops; a later loss is not reported). Lives on the GUI thread; read
// status() and connect to statusChanged() there.
class MIVORA_EXPORT NetworkMonitor : public QObject
{
    Q_OBJECT

public:
    // Starts watching `source` (on the GUI thread; a monitor made on another
    // thread moves there and starts there).
    explicit NetworkMonitor(std::unique_ptr<NetworkPathSource> source);
    ~NetworkMonitor() override;

    // The one monitor of the process, over the system's watcher; created on
    // first use (any thread). The container's connectionMonitor registration.
    static std::shared_ptr<NetworkMonitor> shared();

    std::optional<NetworkStatus> status() const { return m_status; }
    // Whether the watch still runs (until the first usable path).
    bool isWatching() const { return m_watching; }

Q_SIGNALS:
    // After every assignment of the status, also one that repeats the value.
    void statusChanged();

private:
    void start();
    void pathUpdated(NetworkPathSource::Status path);

    std::unique_ptr<NetworkPathSource> m_source;
    std::optional<NetworkStatus> m_status;
    bool m_watching = true;
};

namespace keys {
// The reachability monitor (singleton): NetworkMonitor::shared().
MIVORA_EXPORT Factory<NetworkMonitor> connectionMonitor(Container &container = Container::shared());
} // namespace keys

} // namespace mivora
