#pragma once

#include "core/Export.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace mivora {

class AppearanceWatcher;

// Small modifiers on any item, in QML:
//   View.isHidden: true      draws nothing and takes no input while keeping
//                            the item's place in rows and layouts (which
//                            `visible: false` gives up): opacity 0, disabled;
//                            false gives back the opacity and enabled state
//                            the item had.
//   View.ignoreKeyboard: true  keeps the layout still while an on-screen
//                            keyboard shows; desktop windows do not shrink
//                            for a keyboard, so it changes nothing here.
// GUI thread only.
class MIVORA_EXPORT View : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("View is an attached property")
    QML_ATTACHED(View)
    Q_PROPERTY(bool isHidden READ isHidden WRITE setHidden NOTIFY isHiddenChanged)
    Q_PROPERTY(bool ignoreKeyboard READ ignoresKeyboard WRITE setIgnoresKeyboard NOTIFY ignoreKeyboardChanged)

public:
    explicit View(QObject *parent = nullptr);
    static View *qmlAttachedProperties(QObject *object) { return new View(object); }

    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    bool ignoresKeyboard() const { return m_ignoresKeyboard; }
    void setIgnoresKeyboard(bool ignores);

signals:
    void isHiddenChanged();
    void ignoreKeyboardChanged();

private:
    QPointer<QQuickItem> m_item;
    bool m_hidden = false;
    bool m_ignoresKeyboard = false;
    qreal m_shownOpacity = 1;
    bool m_shownEnabled = true;
};

// The size an item had when it appeared, in QML: SaveSize.size (0 by 0 until
// then). Written once, at the appearance; later size changes are not written.
class MIVORA_EXPORT SaveSize : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("SaveSize is an attached property")
    QML_ATTACHED(SaveSize)
    Q_PROPERTY(QSizeF size READ size NOTIFY sizeChanged)

public:
    explicit SaveSize(QObject *parent = nullptr);
    static SaveSize *qmlAttachedProperties(QObject *object) { return new SaveSize(object); }

    QSizeF size() const { return m_size; }

signals:
    void sizeChanged();

private:
    void save();

    QPointer<QQuickItem> m_item;
    AppearanceWatcher *m_watcher = nullptr;
    QSizeF m_size {0, 0};
};

} // namespace mivora
