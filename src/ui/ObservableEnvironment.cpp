/*
 * Carries QObjects through the item environment, each held as a QPointer inside a QVariant. key()
 * makes a type's EnvironmentKey on the first request and returns the same one afterwards; the
 * other methods hand it to EnvironmentValues.
 */
#include "ui/ObservableEnvironment.h"

#include "ui/EnvironmentValues.h"

#include <QPointer>
#include <QQuickItem>

#include <memory>
#include <unordered_map>

namespace mivora {

const EnvironmentKey &ObservableEnvironment::key(std::type_index type, DefaultMaker makeDefault)
{
    static std::unordered_map<std::type_index, std::unique_ptr<EnvironmentKey>> keys;
    auto it = keys.find(type);
    if (it == keys.end()) {
        auto made = std::make_unique<EnvironmentKey>(type.name(), [makeDefault] {
            return QVariant::fromValue(QPointer<QObject>(makeDefault ? makeDefault() : nullptr));
        });
        it = keys.emplace(type, std::move(made)).first;
    }
    return *it->second;
}

void ObservableEnvironment::setObject(QQuickItem *item, const EnvironmentKey &key, QObject *object)
{
    EnvironmentValues::set(item, key, QVariant::fromValue(QPointer<QObject>(object)));
}

void ObservableEnvironment::resetObject(QQuickItem *item, const EnvironmentKey &key)
{
    EnvironmentValues::reset(item, key);
}

QObject *ObservableEnvironment::object(const QQuickItem *item, const EnvironmentKey &key)
{
    // The stored QPointer turns null once its object is destroyed, so a later lookup gives null,
    // not a dangling pointer.
    return EnvironmentValues::value(item, key).value<QPointer<QObject>>().data();
}

} // namespace mivora
