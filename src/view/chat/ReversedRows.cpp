/*
 * Presents a source model back to front without keeping its data: reads go to the source under a
 * mirrored row number, and the source's change signals are passed on with mirrored ranges. The
 * mirror depends on m_count. Each begin call therefore works with the old count, and the count
 * changes just before the matching end call.
 */
#include "view/chat/ReversedRows.h"

namespace mivora {

ReversedRows::ReversedRows(QAbstractItemModel *source, QObject *parent)
    : QAbstractListModel(parent)
    , m_source(source)
    , m_count(source ? source->rowCount() : 0)
{
    if (source) {
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(source, &QAbstractItemModel::modelReset, this, [this] {
            m_count = m_source->rowCount();
            endResetModel();
        });
        // Source rows first...last come before the one shown at m_count - first.
        connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &parent, int first, int last) {
                // With 5 rows and source rows 1...2 inserted, the new rows are 5 - 1 = 4 to 4 + 2
                // - 1 = 5. Mirrored with the new count of 7, source row 2 is row 4 and source row
                // 1 is row 5.
                if (!parent.isValid())
                    beginInsertRows({}, m_count - first, m_count - first + last - first);
            });
        connect(source, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent, int first, int last) {
            if (parent.isValid())
                return;
            m_count += last - first + 1;
            endInsertRows();
        });
        connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &parent, int first, int last) {
                // Mirroring turns the range round, so `last` gives the first row: of 5 rows,
                // removing source rows 0...1 takes away rows 3...4.
                if (!parent.isValid())
                    beginRemoveRows({}, sourceRow(last), sourceRow(first));
            });
        connect(source, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &parent, int first, int last) {
            if (parent.isValid())
                return;
            m_count -= last - first + 1;
            endRemoveRows();
        });
        connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                if (topLeft.parent().isValid())
                    return;
                // The corners swap for the same reason: the bottom source row is the top one here.
                Q_EMIT dataChanged(index(sourceRow(bottomRight.row())), index(sourceRow(topLeft.row())), roles);
            });
        // A source that moves rows or changes its layout is shown afresh.
        connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { beginResetModel(); });
        connect(source, &QAbstractItemModel::layoutChanged, this, [this] {
            m_count = m_source->rowCount();
            endResetModel();
        });
        connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this, [this] { beginResetModel(); });
        connect(source, &QAbstractItemModel::rowsMoved, this, [this] {
            m_count = m_source->rowCount();
            endResetModel();
        });
        // The source is not asked for its count here: QPointers are cleared before destroyed() is
        // emitted, so m_source is already null.
        connect(source, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_count = 0;
            endResetModel();
        });
    }
}

int ReversedRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

QVariant ReversedRows::data(const QModelIndex &index, int role) const
{
    // A row equal to m_count would map to source row -1; such indexes get an empty value instead.
    if (!m_source || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return m_source->data(m_source->index(sourceRow(index.row()), 0), role);
}

QHash<int, QByteArray> ReversedRows::roleNames() const
{
    return m_source ? m_source->roleNames() : QAbstractListModel::roleNames();
}

} // namespace mivora

#include "moc_ReversedRows.cpp"
