#pragma once

#include "core/Export.h"

#include <QObject>

namespace mivora {

// The end of the application's event loop: its aboutToQuit, or the start of
// the application object's destruction when no aboutToQuit came first. After
// it no later turn of the loop is to be counted on: what waits for one (a
// posted release, a deferred delete) is to be done at once, while the
// application object is still there.
//
// GUI thread.
class MIVORA_EXPORT EventLoopEnd : public QObject
{
    Q_OBJECT

public:
    static EventLoopEnd &shared();
    // Whether the current application's loop has ended (true without one).
    static bool hasEnded();

Q_SIGNALS:
    // Once per application object, when its loop ends.
    void ended();

private:
    EventLoopEnd() = default;
};

} // namespace mivora
