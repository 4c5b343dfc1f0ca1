#pragma once

// A window for the benchmarks that time what the user sees: shown, and
// redrawn until the frame that counts has been swapped. GUI thread.

#include <QSize>

#include <functional>

class QQuickWindow;

namespace mivora::bench {

// Asks `window` for frames until one has been swapped after which `ready()`
// holds (without `ready`, the first one); false when none came in `timeoutMs`.
bool waitForFrame(QQuickWindow &window, const std::function<bool()> &ready = {}, int timeoutMs = 30000);

// Shows `window` at `size` and waits for its first frame.
bool showWindow(QQuickWindow &window, QSize size, int timeoutMs = 30000);

} // namespace mivora::bench
