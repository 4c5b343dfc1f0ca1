/*
 * Lists chat sessions newest first, narrowed by a search text. setSessions() stores the sessions
 * with a searchable string for each, and both setters end in rebuild(), which recomputes
 * m_visible, the positions in m_sessions that are shown. Rows are looked up through m_visible,
 * while m_sessions keeps the order it was given.
 */
#include "view/chat/MivoraContentController.h"

#include "core/Strings.h"
#include "json/EncodableConveniences.h"

#include <algorithm>
#include <numeric>

namespace mivora {

VisibleSessionsModel::VisibleSessionsModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

QString VisibleSessionsModel::searchText(const Session &session)
{
    // The search runs over the session's whole JSON text, so field names can match as well as
    // values.
    return prettyPrintedJSONString(session);
}

QList<qsizetype> VisibleSessionsModel::visibleIndexes(
    const QList<Session> &sessions, const QList<QString> &searchTexts, const QString &searchText)
{
    QList<qsizetype> order(sessions.size());
    std::iota(order.begin(), order.end(), 0);
    // Positions are sorted, not sessions: times 10, 30, 20 give 1, 2, 0. The sort is stable, so
    // equal times keep their given order.
    std::stable_sort(order.begin(), order.end(),
        [&](qsizetype a, qsizetype b) { return sessions[a].message.time > sessions[b].message.time; });
    if (searchText.isEmpty())
        return order;
    QList<qsizetype> kept;
    for (const qsizetype i : order) {
        // A position without a search text is left out, which also keeps the access in range.
        if (i < searchTexts.size() && strings::contains(searchTexts[i], searchText, false))
            kept.append(i);
    }
    return kept;
}

void VisibleSessionsModel::setSessions(QList<Session> sessions)
{
    m_sessions = std::move(sessions);
    // Entry i must belong to session i, as visibleIndexes() uses one position for both lists.
    // Built here once, so a new search text does not encode the sessions again.
    m_searchTexts.clear();
    m_searchTexts.reserve(m_sessions.size());
    for (const Session &session : std::as_const(m_sessions))
        m_searchTexts.append(searchText(session));
    rebuild();
}

void VisibleSessionsModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    rebuild();
}

void VisibleSessionsModel::rebuild()
{
    beginResetModel();
    m_visible = visibleIndexes(m_sessions, m_searchTexts, m_searchText);
    endResetModel();
}

int VisibleSessionsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

QVariant VisibleSessionsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const qsizetype position = m_visible[index.row()];
    const Session &session = m_sessions[position];
    switch (role) {
    case HeaderRole:
        return session.theme.header;
    case DescriptionRole:
        return session.theme.description;
    case TimeRole:
        return session.message.time;
    case SymbolRole:
        return session.theme.symbol().name();
    case ThreadIdRole:
        return session.threadId;
    case IndexRole:
        // The position in the list given to setSessions(), not the row, so sorting and searching
        // do not change it.
        return int(position);
    case SessionIdRole:
        return session.message.sessionId ? QVariant(*session.message.sessionId) : QVariant();
    default:
        return {};
    }
}

QHash<int, QByteArray> VisibleSessionsModel::roleNames() const
{
    return {{HeaderRole, "header"}, {DescriptionRole, "description"}, {TimeRole, "time"},
        {SymbolRole, "symbol"}, {ThreadIdRole, "threadId"}, {IndexRole, "sessionIndex"},
        {SessionIdRole, "sessionId"}};
}

} // namespace mivora
