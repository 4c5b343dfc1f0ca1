#pragma once

#include "core/Export.h"

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QQuickWindow;

namespace mivora {

// A key of the window of the item it is declared in (one key with its
// modifiers, as "F5" or "Alt+Left"), while that item is visible and the key's
// press is left by the focused item and its parents: activated() once per
// press, however long the key is held. Repeats are told apart also
// where the platform does not mark them (KeyRepeat_p.h): an X server's repeat
// of a key comes as a release and a press of one time, which an application
// busy drawing can read as two keystrokes (Qt's Shortcut then fires on each).
//     Item {
//         KeyShortcut { sequence: "F5"; onActivated: reload() }
//     }
// GUI thread.
class MIVORA_EXPORT KeyShortcut : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString sequence READ sequence WRITE setSequence NOTIFY sequenceChanged)

public:
    explicit KeyShortcut(QObject *parent = nullptr);
    ~KeyShortcut() override;

    QString sequence() const;
    void setSequence(const QString &sequence);

    void classBegin() override { }
    void componentComplete() override;

signals:
    void activated();
    void sequenceChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QQuickWindow *window);

    QPointer<QQuickItem> m_item;
    QPointer<QQuickWindow> m_window;
    QKeySequence m_sequence;
    bool m_down = false;
    // The time of the press that began the hold and of its release; whether
    // that release may be a repeat's.
    quint64 m_pressedAt = 0;
    quint64 m_releasedAt = 0;
    bool m_mayRepeat = false;
    // Handing a press to the window's items before acting on it.
    bool m_delivering = false;
};

} // namespace mivora
