#pragma once

#include "core/Export.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace mivora {

// Whether `item` has the active focus and it came from the keyboard (Tab,
// Backtab or a shortcut), as a Qt Quick control's visualFocus says, for any
// item. Focus that comes back to it after a popup or another window keeps
// what it was; any other way in (a click, a call) hides it. FocusMark draws it.
// GUI thread.
class MIVORA_EXPORT KeyboardFocus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    explicit KeyboardFocus(QObject *parent = nullptr);
    ~KeyboardFocus() override;

    QQuickItem *item() const;
    void setItem(QQuickItem *item);
    bool shown() const { return m_shown; }

signals:
    void itemChanged();
    void shownChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setShown(bool shown);

    QPointer<QQuickItem> m_item;
    bool m_shown = false;
    bool m_fromKeyboard = false;
};

} // namespace mivora
