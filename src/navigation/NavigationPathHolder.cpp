/*
 * Holds a stack's working path and the channel through which links push; setPath() and append()
 * unwrap nested values before using them, so later comparisons see one form.
 */
#include "navigation/NavigationPathHolder.h"

#include "navigation/ScreenTypeRegistry.h"

namespace mivora {

NavigationPathHolder::NavigationPathHolder(QList<QVariant> path, QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
{ }

void NavigationPathHolder::setPath(const QList<QVariant> &path)
{
    QList<QVariant> normalized;
    normalized.reserve(path.size());
    for (const QVariant &element : path)
        normalized.append(navigation::normalized(element));
    if (navigation::sameValues(normalized, m_path))
        return;
    // Stored before the signal, because slots read path() again and must find the new value.
    m_path = std::move(normalized);
    emit pathChanged();
}

PathAppender::PathAppender(QObject *parent)
    : QObject(parent)
{ }

bool PathAppender::append(const QVariant &value) const
{
    if (!m_append)
        return false;
    m_append(navigation::normalized(value));
    return true;
}

} // namespace mivora

#include "moc_NavigationPathHolder.cpp"
