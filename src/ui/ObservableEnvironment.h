#pragma once

#include "core/Export.h"

#include <QObject>

#include <concepts>
#include <typeindex>

class QQuickItem;

namespace mivora {

// The library's observable objects: QObjects whose state views draw.
template<typename T>
concept Observable = std::derived_from<T, QObject>;

// Hands observable objects down the item tree by their type: an object placed
// on an item is seen by that item and every item inside it (through the
// parent-item chain), until an inner item places another object of the same
// type (or none). Objects of different types do not replace each other.
// The environment does not own the objects; a destroyed object reads as none.
// GUI thread only.
class MIVORA_EXPORT ObservableEnvironment
{
public:
    // Places `object` (null: explicitly none) for the type T on `item`.
    template<Observable T> static void set(QQuickItem *item, T *object)
    {
        setObject(item, std::type_index(typeid(T)), object);
    }

    // Removes what `item` itself placed for T; the items inside then see the
    // object placed further out again.
    template<Observable T> static void reset(QQuickItem *item)
    {
        resetObject(item, std::type_index(typeid(T)));
    }

    // The object of type T that `item` sees: placed on the item itself or on
    // the nearest outer item that placed one; null when none did.
    template<Observable T> static T *get(const QQuickItem *item)
    {
        return static_cast<T *>(object(item, std::type_index(typeid(T))));
    }

    static void setObject(QQuickItem *item, std::type_index type, QObject *object);
    static void resetObject(QQuickItem *item, std::type_index type);
    static QObject *object(const QQuickItem *item, std::type_index type);
};

} // namespace mivora
