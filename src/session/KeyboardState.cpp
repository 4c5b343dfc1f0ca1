/*
 * Feeds one shown flag from a replaceable source of show and hide reports. One source relays the
 * input method's visibility, the other derives the reports from focus changes, and
 * makeKeyboardSource picks between them by platform. KeyboardState listens to whichever source it
 * owns and republishes the reports as a property.
 */
#include "session/KeyboardState.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodQueryEvent>

namespace mivora {

InputMethodKeyboardSource::InputMethodKeyboardSource(QObject *parent)
    : KeyboardSource(parent)
{
    QInputMethod *inputMethod = QGuiApplication::inputMethod();
    if (!inputMethod)
        return;
    // The signal carries no value, so the current visibility is read from the input method.
    connect(inputMethod, &QInputMethod::visibleChanged, this, [this, inputMethod] {
        if (inputMethod->isVisible())
            Q_EMIT willShow();
        else
            Q_EMIT willHide();
    });
}

DesktopKeyboardSource::DesktopKeyboardSource(QObject *parent)
    : KeyboardSource(parent)
    , m_shown(isTextInput(QGuiApplication::focusObject()))
{
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!application)
        return;
    connect(application, &QGuiApplication::focusObjectChanged, this, &DesktopKeyboardSource::focusChanged);
}

bool DesktopKeyboardSource::isTextInput(QObject *object)
{
    if (!object)
        return false;
    // Asks the object itself through a synchronous event; one that leaves the query unanswered
    // yields an invalid value, which reads as false.
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(object, &query);
    return query.value(Qt::ImEnabled).toBool();
}

void DesktopKeyboardSource::focusChanged(QObject *focus)
{
    const bool shown = isTextInput(focus);
    // Only a change of kind is reported: going from text field to text field keeps true and stays
    // silent, from text field to button emits willHide.
    if (shown == m_shown)
        return;
    m_shown = shown;
    if (shown)
        Q_EMIT willShow();
    else
        Q_EMIT willHide();
}

std::unique_ptr<KeyboardSource> makeKeyboardSource()
{
    const QString platform = QGuiApplication::platformName();
    // A substring match, so a value such as "qtvirtualkeyboard" counts too.
    const bool inputPanel = platform == QLatin1String("android") || platform == QLatin1String("ios")
        || qEnvironmentVariable("QT_IM_MODULE").contains(QLatin1String("virtualkeyboard"));
    if (inputPanel)
        return std::make_unique<InputMethodKeyboardSource>();
    return std::make_unique<DesktopKeyboardSource>();
}

KeyboardState::KeyboardState(QObject *parent)
    : KeyboardState(std::make_unique<InputMethodKeyboardSource>(), parent)
{ }

KeyboardState::KeyboardState(std::unique_ptr<KeyboardSource> source, QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
{
    // Queued even though both objects may share a thread, so the flag never changes inside the
    // source's own emit; queued reports are applied in the order they were sent.
    connect(
        m_source.get(), &KeyboardSource::willShow, this, [this] { assign(true); }, Qt::QueuedConnection);
    connect(
        m_source.get(), &KeyboardSource::willHide, this, [this] { assign(false); }, Qt::QueuedConnection);
}

KeyboardState::~KeyboardState() = default;

void KeyboardState::assign(bool shown)
{
    // Set before the signal, so handlers that read isShown see the new value.
    m_isShown = shown;
    Q_EMIT isShownChanged();
}

} // namespace mivora

#include "moc_KeyboardState.cpp"
