/*
 * Turns a variant map into sorted rows of key and value text for a QML list. setObject() builds
 * every row up front inside a model reset, and data() only looks them up. equal() works on the
 * maps themselves, through JSON, and does not use the rows.
 */
#include "view/log/DumpModel.h"

#include "json/JSON.h"
#include "json/ValueDescription.h"

#include <algorithm>

namespace mivora {

namespace {

// Code-point order (UTF-16 order differs for characters past U+FFFF).
bool codePointLess(const QString &a, const QString &b)
{
    // U+1F600 starts with the UTF-16 unit D83D and so would sort before U+FF01; by code point it
    // sorts after it.
    const QList<uint> x = a.toUcs4();
    const QList<uint> y = b.toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

} // namespace

DumpModel::DumpModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

void DumpModel::setObject(const QVariantMap &object)
{
    // The rows change only between begin and end, so views never see a row count that differs from
    // what they were told.
    beginResetModel();
    m_object = object;
    m_rows = rowsOf(object);
    endResetModel();
    Q_EMIT objectChanged();
}

QList<DumpModel::Row> DumpModel::rowsOf(const QVariantMap &object)
{
    QStringList keys = object.keys();
    keys.removeAll(QStringLiteral("buttons"));
    std::sort(keys.begin(), keys.end(), codePointLess);
    QList<Row> rows;
    rows.reserve(keys.size());
    for (const QString &key : std::as_const(keys))
        rows.append({key, valueText(object.value(key))});
    return rows;
}

QString DumpModel::valueText(const QVariant &value)
{
    return valueDebugDescription(value).trimmed();
}

bool DumpModel::equal(const QVariantMap &a, const QVariantMap &b)
{
    if (a.size() != b.size())
        return false;
    // QMap iterates in key order, so two maps of equal size can be walked in step; the first
    // differing key settles it.
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
        if (x.key() != y.key())
            return false;
        const std::optional<JSON> left = JSON::fromRawValue(x.value());
        const std::optional<JSON> right = JSON::fromRawValue(y.value());
        // Comparing has_value() first means that once `left` holds a value, `right` does too and
        // both can be dereferenced.
        if (left.has_value() != right.has_value() || (left && !(*left == *right)))
            return false;
    }
    return true;
}

int DumpModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant DumpModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case KeyRole:
        return row.key;
    case Qt::DisplayRole:
    case ValueRole:
        return row.value;
    default:
        return {};
    }
}

QHash<int, QByteArray> DumpModel::roleNames() const
{
    // These replace the default role names, so QML delegates see just "key" and "value";
    // DisplayRole still answers C++ callers.
    return {{KeyRole, "key"}, {ValueRole, "value"}};
}

} // namespace mivora

#include "moc_DumpModel.cpp"
