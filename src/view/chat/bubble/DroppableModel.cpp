/*
 * Changes the card's state and signals it.
 */
#include "view/chat/bubble/DroppableModel.h"

#include <QClipboard>
#include <QGuiApplication>

namespace mivora {

void DroppableModel::setTextToCopy(const QString &text)
{
    // An equal text ends here without a signal, so writing the same value back cannot loop through
    // bindings.
    if (text == m_textToCopy)
        return;
    m_textToCopy = text;
    Q_EMIT textToCopyChanged();
}

void DroppableModel::toggle()
{
    m_show = !m_show;
    Q_EMIT showChanged();
}

void DroppableModel::copyText() const
{
    QGuiApplication::clipboard()->setText(m_textToCopy);
}

} // namespace mivora

#include "moc_DroppableModel.cpp"
