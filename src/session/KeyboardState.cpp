#include "session/KeyboardState.h"

#include <QGuiApplication>
#include <QInputMethod>

namespace mivora {

InputMethodKeyboardSource::InputMethodKeyboardSource(QObject *parent)
    : KeyboardSource(parent)
{
    QInputMethod *inputMethod = QGuiApplication::inputMethod();
    if (!inputMethod)
        return;
    connect(inputMethod, &QInputMethod::visibleChanged, this, [this, inputMethod] {
        if (inputMethod->isVisible())
            Q_EMIT willShow();
        else
            Q_EMIT willHide();
    });
}

KeyboardState::KeyboardState(QObject *parent)
    : KeyboardState(std::make_unique<InputMethodKeyboardSource>(), parent)
{ }

KeyboardState::KeyboardState(std::unique_ptr<KeyboardSource> source, QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
{
    connect(
        m_source.get(), &KeyboardSource::willShow, this, [this] { assign(true); }, Qt::QueuedConnection);
    connect(
        m_source.get(), &KeyboardSource::willHide, this, [this] { assign(false); }, Qt::QueuedConnection);
}

KeyboardState::~KeyboardState() = default;

void KeyboardState::assign(bool shown)
{
    m_isShown = shown;
    Q_EMIT isShownChanged();
}

} // namespace mivora

#include "moc_KeyboardState.cpp"
