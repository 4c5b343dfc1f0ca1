#pragma once

#include <QtGlobal>

namespace mivora::keyRepeat {

// An X server repeats a held key as a release and a press stamped as it makes
// them (one millisecond, or the next), which Qt marks as auto-repeats only
// when it reads the two at once: an application busy drawing may read them
// apart, unmarked. A key repeats only once it has been held for the
// keyboard's repeat delay (hundreds of milliseconds), so a release sooner
// after its press is always a release, and synthetic input (a press, a
// release and a press within a millisecond or two) is three keystrokes.
inline constexpr quint64 shortestDelay = 100;

// Whether the release at `releasedAt` of a key held since `pressedAt` may be
// the first half of an unmarked repeat (0: the event carried no time).
inline bool mayBeRepeat(quint64 pressedAt, quint64 releasedAt)
{
    return pressedAt != 0 && releasedAt >= pressedAt + shortestDelay;
}

// Whether a press at `pressedAt` makes a repeat with the release at
// `releasedAt` (Qt allows the two 10 ms).
inline bool pairs(quint64 releasedAt, quint64 pressedAt)
{
    return pressedAt >= releasedAt && pressedAt - releasedAt <= 10;
}

} // namespace mivora::keyRepeat
