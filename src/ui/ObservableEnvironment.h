#pragma once

#include "core/Export.h"

#include <QObject>

#include <concepts>
#include <typeindex>

class QQuickItem;

namespace mivora {

class EnvironmentKey;

// The library's observable objects: QObjects whose state views draw.
template<typename T>
concept Observable = std::derived_from<T, QObject>;

// Hands observable objects down the item tree by their type, through the
// environment (EnvironmentValues: the same chain, the same notices): an object
// placed on an item is seen by that item and every item inside it, until an
// inner item places another object of the same type (or none). Objects of
// different types do not replace each other.
// Where no item placed one, a type's default: the object its static
// `environmentDefault()` returns (OrientationManager: the shared manager),
// asked once; none for a type without it.
// The environment does not own the objects; a destroyed object reads as none.
// GUI thread only.
class MIVORA_EXPORT ObservableEnvironment
{
public:
    using DefaultMaker = QObject *(*)();

    // Places `object` (null: explicitly none) for the type T on `item`.
    template<Observable T> static void set(QQuickItem *item, T *object)
    {
        setObject(item, key(typeid(T), &defaultOf<T>), object);
    }

    // Removes what `item` itself placed for T; the items inside then see the
    // object placed further out again, or T's default.
    template<Observable T> static void reset(QQuickItem *item)
    {
        resetObject(item, key(typeid(T), &defaultOf<T>));
    }

    // The object of type T that `item` sees: placed on the item itself or on
    // the nearest outer item that placed one; else T's default.
    template<Observable T> static T *get(const QQuickItem *item)
    {
        return static_cast<T *>(object(item, key(typeid(T), &defaultOf<T>)));
    }

    // The environment key of a type, made on first use with its default.
    static const EnvironmentKey &key(std::type_index type, DefaultMaker makeDefault = nullptr);

    static void setObject(QQuickItem *item, const EnvironmentKey &key, QObject *object);
    static void resetObject(QQuickItem *item, const EnvironmentKey &key);
    static QObject *object(const QQuickItem *item, const EnvironmentKey &key);

private:
    template<typename T> static QObject *defaultOf()
    {
        if constexpr (requires { T::environmentDefault(); })
            return T::environmentDefault();
        else
            return nullptr;
    }
};

} // namespace mivora
