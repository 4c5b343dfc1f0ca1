#pragma once

#include "core/Export.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace mivora {

// A flat list model's rows in reverse order: row i shows the source's row
// count - 1 - i, with the source's roles. Inserts, removals, changes and resets
// are passed on as they happen (mapped), so a view keeps its items; nothing
// is copied. GUI thread.
class MIVORA_EXPORT ReversedRows : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by ChatScreenController")

public:
    explicit ReversedRows(QAbstractItemModel *source, QObject *parent = nullptr);

    QAbstractItemModel *source() const { return m_source; }

    // The source row shown at `row` and back (the same mapping both ways).
    Q_INVOKABLE int sourceRow(int row) const { return m_count - 1 - row; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QPointer<QAbstractItemModel> m_source;
    // The source's count as this model last reported it.
    int m_count = 0;
};

} // namespace mivora
