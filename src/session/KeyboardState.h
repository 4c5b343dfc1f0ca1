#pragma once

#include "core/Export.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace mivora {

// Tells when the on-screen keyboard starts to show or to hide.
class MIVORA_EXPORT KeyboardSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void willShow();
    void willHide();
};

// The application's input method (QGuiApplication::inputMethod()): its
// visibility changes.
class MIVORA_EXPORT InputMethodKeyboardSource : public KeyboardSource
{
    Q_OBJECT

public:
    explicit InputMethodKeyboardSource(QObject *parent = nullptr);
};

// For platforms without an on-screen keyboard: a focused text input (an
// object that accepts input method events) counts as a shown keyboard. Moving
// the focus onto a text input reports willShow, off every text input (also to
// no focus, as when the window is left) willHide; moving between two text
// inputs reports nothing. Starts from the focus held when made, without a report.
class MIVORA_EXPORT DesktopKeyboardSource : public KeyboardSource
{
    Q_OBJECT

public:
    explicit DesktopKeyboardSource(QObject *parent = nullptr);

    // Whether `object` takes text input.
    static bool isTextInput(QObject *object);

private:
    void focusChanged(QObject *focus);

    bool m_shown = false;
};

// The input method where the platform has an input panel (Android, iOS, or a
// virtual keyboard named by QT_IM_MODULE), else the desktop source.
MIVORA_EXPORT std::unique_ptr<KeyboardSource> makeKeyboardSource();

// Whether the on-screen keyboard is shown, for views. Starts false whatever
// the keyboard does, then follows the source's show and hide reports, each
// applied on a later turn of the GUI thread's event loop. Lives on the GUI
// thread.
class MIVORA_EXPORT KeyboardState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isShown READ isShown NOTIFY isShownChanged)
    QML_ELEMENT

public:
    // Over the input method.
    explicit KeyboardState(QObject *parent = nullptr);
    // Over another source (kept for the state's life).
    explicit KeyboardState(std::unique_ptr<KeyboardSource> source, QObject *parent = nullptr);
    ~KeyboardState() override;

    bool isShown() const { return m_isShown; }

Q_SIGNALS:
    // Emitted for every report, also one that repeats the value.
    void isShownChanged();

private:
    void assign(bool shown);

    std::unique_ptr<KeyboardSource> m_source;
    bool m_isShown = false;
};

} // namespace mivora
