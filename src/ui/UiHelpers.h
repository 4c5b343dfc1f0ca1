#pragma once

#include "core/Export.h"

#include <QtGlobal>

#include <functional>

class QQuickItem;
class QWindow;

// Questions and actions about the application's windows. GUI thread only.
namespace mivora::ui {

// The window that has the keyboard focus while the application is active;
// null while it is inactive, hidden or suspended, even if a window had focus.
MIVORA_EXPORT QWindow *keyWindow();

// The size of the primary screen in device-independent pixels; 0 without one.
MIVORA_EXPORT qreal screenWidth();
MIVORA_EXPORT qreal screenHeight();

// Ends text editing: takes the active focus from the focused item (so a text
// field gives up its cursor and the input panel goes away), then runs
// `action`, also when nothing was being edited.
MIVORA_EXPORT void endEditing(const std::function<void()> &action = {});

// Ends text editing inside `window` only (nothing for a window without Qt Quick
// content or without an edited item).
MIVORA_EXPORT void endEditing(QWindow *window);

// Places the contents of `item` at once, innermost first, rather than in the
// window's next polish pass: the positioners (Column, Row, ...) and the
// library's layouts under it set their children's places and their implicit
// sizes now, so `item`'s own implicit size is final when it is made (a list
// view measures a new delegate right away, and lays out more of them for
// every one that measures short).
MIVORA_EXPORT void layOutNow(QQuickItem *item);

} // namespace mivora::ui
