#pragma once

#include "core/Export.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace mivora {

// Space, Return and Enter work the item it is declared in as a button does:
// `held` while one of them is down on it (for the pressed look), clicked()
// once when that key is let go, its auto-repeats ignored; a key let go after
// the focus left clicks nothing. `space: false` leaves Space to the item (a
// Qt Quick button handles it itself). `modifiers` are the ones the press must
// come with (none by default); the key then clicks when it is let go, whether
// or not they still are held, and its press and repeats never reach the item.
//     Item {
//         activeFocusOnTab: true
//         opacity: keys.held ? 0.6 : 1
//         KeyClick { id: keys; onClicked: open() }
//     }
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

private:
    bool takes(int key) const;
    void setKey(int key);

    QPointer<QQuickItem> m_item;
    int m_key = 0;
    bool m_space = true;
    int m_modifiers = Qt::NoModifier;
};

} // namespace mivora
