/*
 * Edits a copy of the tag selection and hands it back only on apply(). narrow() derives the
 * displayed tags from the offered tags and the search text, and runs after either is set. The
 * selection does not depend on the search, so a selected tag that the search hides stays selected
 * and is applied.
 */
#include "view/log/LogFilterModel.h"

#include "logging/ChatLogger.h"
#include "view/log/LoggerViewModel.h"

#include <algorithm>

namespace mivora {

LogFilterModel::LogFilterModel(QObject *parent)
    : QObject(parent)
{ }

void LogFilterModel::setViewModel(LoggerViewModel *viewModel)
{
    // A null model does not use up the seeding. The separate flag is needed because the QPointer
    // can become null again, and a later model must not overwrite the user's choices.
    if (m_seeded || !viewModel)
        return;
    m_seeded = true;
    m_viewModel = viewModel;
    m_tags = viewModel->offeredTags();
    m_selected = viewModel->filteredTags();
    Q_EMIT viewModelChanged();
    Q_EMIT selectedTagsChanged();
    narrow();
}

void LogFilterModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
    narrow();
}

void LogFilterModel::narrow()
{
    const QStringList shown = ChatLogger::searchTags(m_tags, m_searchText);
    if (shown == m_displayedTags)
        return;
    m_displayedTags = shown;
    Q_EMIT displayedTagsChanged();
}

QStringList LogFilterModel::selectedTagList() const
{
    // QSet has no fixed order, so sorting keeps the list stable for QML.
    QStringList list(m_selected.begin(), m_selected.end());
    std::sort(list.begin(), list.end());
    return list;
}

void LogFilterModel::toggle(const QString &tag)
{
    // remove() returns false when the tag was not there, which makes it the membership test as
    // well.
    if (!m_selected.remove(tag))
        m_selected.insert(tag);
    Q_EMIT selectedTagsChanged();
}

void LogFilterModel::clear()
{
    if (m_selected.isEmpty())
        return;
    m_selected.clear();
    Q_EMIT selectedTagsChanged();
}

void LogFilterModel::apply()
{
    if (!m_viewModel)
        return;
    m_viewModel->applyFilter(m_selected);
    m_viewModel->setPresentedFilter(false);
}

void LogFilterModel::cancel()
{
    if (m_viewModel)
        m_viewModel->setPresentedFilter(false);
}

} // namespace mivora

#include "moc_LogFilterModel.cpp"
