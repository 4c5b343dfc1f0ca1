/*
 * Answers questions about the focused window and the primary screen, ends text editing and forces
 * pending layout. Ending editing application-wide goes through the per-window overload for each
 * top-level window before the callback runs.
 */
#include "ui/UiHelpers.h"

#include "ui/ChildrenLayout.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

namespace mivora::ui {

QWindow *keyWindow()
{
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        return nullptr;
    return QGuiApplication::focusWindow();
}

void layOutNow(QQuickItem *item)
{
    if (!item)
        return;
    const QList<QQuickItem *> children = item->childItems();
    // Children go first because a parent's implicit size is computed from theirs.
    for (QQuickItem *child : children)
        layOutNow(child);
    // The positioner base is a private Qt class, so it is matched by name.
    if (qobject_cast<ChildrenLayout *>(item) || item->inherits("QQuickBasePositioner"))
        item->ensurePolished();
}

qreal screenWidth()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->size().width() : 0;
}

qreal screenHeight()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->size().height() : 0;
}

void endEditing(const std::function<void()> &action)
{
    if (QInputMethod *input = QGuiApplication::inputMethod()) {
        // Committing first delivers text still being composed to the field before the panel hides.
        input->commit();
        input->hide();
    }
    const auto windows = QGuiApplication::topLevelWindows();
    for (QWindow *window : windows)
        endEditing(window);
    if (action)
        action();
}

void endEditing(QWindow *window)
{
    auto *quick = qobject_cast<QQuickWindow *>(window);
    if (!quick)
        return;
    // The deepest focused item gives up its focus; its scope keeps it.
    QQuickItem *focused = quick->activeFocusItem();
    // The content item is the window's root focus scope; focus there means no item inside holds
    // it.
    if (!focused || focused == quick->contentItem())
        return;
    if (QInputMethod *input = QGuiApplication::inputMethod()) {
        input->commit();
        input->hide();
    }
    focused->setFocus(false, Qt::OtherFocusReason);
}

} // namespace mivora::ui
