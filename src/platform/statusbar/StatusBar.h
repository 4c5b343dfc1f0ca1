#pragma once

#include "core/Export.h"

#include <QObject>

#include <memory>

namespace mivora {

// Where taps on the system status bar come from. A desktop window has no
// status bar, so the default backend (DesktopStatusBarBackend) never reports
// one; tests install TestStatusBarBackend and tap through it; a host on a
// platform with a status bar can install its own backend and emit tapped().
class MIVORA_EXPORT StatusBarBackend : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // One tap on the status bar. GUI thread.
    void tapped();
};

// No status bar: reports nothing, ever.
class MIVORA_EXPORT DesktopStatusBarBackend : public StatusBarBackend
{
    Q_OBJECT

public:
    using StatusBarBackend::StatusBarBackend;
};

// Taps made by hand.
class MIVORA_EXPORT TestStatusBarBackend : public StatusBarBackend
{
    Q_OBJECT

public:
    using StatusBarBackend::StatusBarBackend;
    void simulateTap() { emit tapped(); }
};

// The process's status bar: relays the taps of the installed backend.
// GUI thread only.
class MIVORA_EXPORT StatusBar : public QObject
{
    Q_OBJECT

public:
    static StatusBar &shared();

    StatusBarBackend *backend() const { return m_backend.get(); }
    // Replaces the backend (null: back to the desktop one).
    void setBackend(std::unique_ptr<StatusBarBackend> backend);

signals:
    void tapped();

private:
    StatusBar();
    std::unique_ptr<StatusBarBackend> m_backend;
};

} // namespace mivora
