#include "ui/ObservableEnvironment.h"

#include <QPointer>
#include <QQuickItem>

#include <unordered_map>

namespace mivora {

namespace {

// The entries one item placed, kept as a hidden child of the item.
class EnvironmentEntries : public QObject
{
public:
    using QObject::QObject;
    std::unordered_map<std::type_index, QPointer<QObject>> entries;
};

EnvironmentEntries *entriesOf(const QQuickItem *item)
{
    for (QObject *child : item->children()) {
        if (auto *entries = dynamic_cast<EnvironmentEntries *>(child))
            return entries;
    }
    return nullptr;
}

} // namespace

void ObservableEnvironment::setObject(QQuickItem *item, std::type_index type, QObject *object)
{
    if (!item)
        return;
    EnvironmentEntries *entries = entriesOf(item);
    if (!entries)
        entries = new EnvironmentEntries(item);
    entries->entries.insert_or_assign(type, QPointer<QObject>(object));
}

void ObservableEnvironment::resetObject(QQuickItem *item, std::type_index type)
{
    if (!item)
        return;
    if (EnvironmentEntries *entries = entriesOf(item))
        entries->entries.erase(type);
}

QObject *ObservableEnvironment::object(const QQuickItem *item, std::type_index type)
{
    for (const QQuickItem *current = item; current; current = current->parentItem()) {
        if (const EnvironmentEntries *entries = entriesOf(current)) {
            const auto it = entries->entries.find(type);
            if (it != entries->entries.end())
                return it->second.data();
        }
    }
    return nullptr;
}

} // namespace mivora
