#pragma once

#include "core/Export.h"

#include <QAbstractListModel>
#include <QList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace mivora {

// The rows of DumpView: one per key of `object` except exactly "buttons", in
// code-point order of the keys, each with its value written as text from the
// JSON value: texts quoted and escaped ("\"a\\\"b\""), numbers as written,
// arrays as [1, "a"], objects as ["k": v] with sorted keys ("[:]" when empty),
// null as "<null>". Values are written as they are: nothing is wrapped and
// nothing is stripped from them. A new object replaces every row. GUI thread.
class MIVORA_EXPORT DumpModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap object READ object WRITE setObject NOTIFY objectChanged)

public:
    enum Role { KeyRole = Qt::UserRole + 1, ValueRole };

    struct Row
    {
        QString key;
        QString value;
        bool operator==(const Row &) const = default;
    };

    explicit DumpModel(QObject *parent = nullptr);

    QVariantMap object() const { return m_object; }
    void setObject(const QVariantMap &object);

    // The rows of a dictionary.
    static QList<Row> rowsOf(const QVariantMap &object);
    // The text of one value.
    static QString valueText(const QVariant &value);
    // Whether two dumps show the same: the same keys in order, each value equal
    // as JSON (two values that are no JSON count as equal).
    static bool equal(const QVariantMap &a, const QVariantMap &b);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void objectChanged();

private:
    QVariantMap m_object;
    QList<Row> m_rows;
};

} // namespace mivora
