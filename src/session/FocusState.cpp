/*
 * Holds the shared focus and emits focusChanged on every set, even for an equal value.
 */
#include "session/FocusState.h"

namespace mivora {

GlobalFocusState::GlobalFocusState(QObject *parent)
    : QObject(parent)
{ }

void GlobalFocusState::setFocus(std::optional<Focusable> focus)
{
    m_focus = std::move(focus);
    Q_EMIT focusChanged();
}

} // namespace mivora

#include "moc_FocusState.cpp"
