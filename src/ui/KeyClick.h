#pragma once

#include "core/Export.h"

#include <QBasicTimer>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace mivora {

// Space, Return and Enter work the item it is declared in as a button does:
// `held` while one of them is down on it (for the pressed look), clicked()
// once when that key is let go, its auto-repeats ignored (also those the
// platform did not mark: see KeyRepeat_p.h); a key let go after the focus
// left clicks nothing. `space: false` leaves Space to the item. `modifiers`
// are the ones the press must come with (none by default); the key then
// clicks when it is let go, whether or not they still are held, and its press
// and repeats never reach the item.
// Declared in a Qt Quick button (T.AbstractButton), it works that button: the
// button is `down` while the key is held and, when it is let go, clicks as
// the pointer does: a checkable button toggles, its action triggers and it
// emits clicked() (Qt's own handling of Space clicks at each auto-repeat).
//     Item {
//         activeFocusOnTab: true
//         opacity: keys.held ? 0.6 : 1
//         KeyClick { id: keys; onClicked: open() }
//     }
//     T.AbstractButton {
//         opacity: down ? 0.6 : 1
//         KeyClick {}
//     }
// GUI thread.
class MIVORA_EXPORT KeyClick : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool held READ held NOTIFY heldChanged)
    Q_PROPERTY(bool space READ space WRITE setSpace NOTIFY spaceChanged)
    Q_PROPERTY(int modifiers READ modifiers WRITE setModifiers NOTIFY modifiersChanged)

public:
    explicit KeyClick(QObject *parent = nullptr);
    ~KeyClick() override;

    bool held() const { return m_key != 0; }
    bool space() const { return m_space; }
    void setSpace(bool space);
    int modifiers() const { return m_modifiers; }
    void setModifiers(int modifiers);

    void classBegin() override { }
    void componentComplete() override;

signals:
    void clicked();
    void heldChanged();
    void spaceChanged();
    void modifiersChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    bool takes(int key) const;
    void setKey(int key);
    // The held key was let go: it clicks.
    void click();

    QPointer<QQuickItem> m_item;
    bool m_button = false;
    int m_key = 0;
    // The time of the press that began the hold, and of a release that may
    // be a repeat's while m_pending runs.
    quint64 m_pressedAt = 0;
    quint64 m_releasedAt = 0;
    QBasicTimer m_pending;
    bool m_settling = false;
    // Handing the button its own click: the keys it is sent are its own.
    bool m_replaying = false;
    bool m_space = true;
    int m_modifiers = Qt::NoModifier;
};

} // namespace mivora
