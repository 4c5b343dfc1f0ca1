#pragma once

#include "core/Export.h"

#include <QObject>

namespace mivora {

// A watcher of the device's network path: after start() it reports each path
// it sees through pathUpdated() (the first one soon after starting, when it
// knows one), until cancel(). Lives on the GUI thread.
class MIVORA_EXPORT NetworkPathSource : public QObject
{
    Q_OBJECT

public:
    enum class Status {
        satisfied, // the network can be used
        unsatisfied, // no usable network (none, or only a local one)
        requiresConnection, // usable once a connection is made
    };
    Q_ENUM(Status)

    ~NetworkPathSource() override;

    virtual void start() = 0;
    // No update is reported after this call.
    virtual void cancel() = 0;

Q_SIGNALS:
    void pathUpdated(mivora::NetworkPathSource::Status status);

protected:
    NetworkPathSource() = default;
};

// The system's watcher, over QNetworkInformation's reachability. Without a
// backend, or while the backend does not know, it reports nothing (the status
// stays unknown; never "no network" on a guess).
class MIVORA_EXPORT SystemNetworkPathSource : public NetworkPathSource
{
    Q_OBJECT

public:
    SystemNetworkPathSource();
    ~SystemNetworkPathSource() override;

    void start() override;
    void cancel() override;

private:
    bool m_started = false;
    bool m_cancelled = false;
};

} // namespace mivora
