#pragma once

#include "core/Export.h"
#include "navigation/ScreenTypeRegistry.h"

#include <QList>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <optional>

namespace mivora {

namespace navigation::detail {

// Screen equality: the type's own, and sameValue for type-erased values.
template<class Screen> bool sameScreen(const Screen &a, const Screen &b)
{
    return a == b;
}
inline bool sameScreen(const QVariant &a, const QVariant &b)
{
    return sameValue(a, b);
}
template<class Screen> bool sameScreens(const QList<Screen> &a, const QList<Screen> &b)
{
    return a == b;
}
inline bool sameScreens(const QList<QVariant> &a, const QList<QVariant> &b)
{
    return sameValues(a, b);
}

} // namespace navigation::detail

// A navigation path of one screen type: the pushed screens, the root not
// included, the top last. Every push and pop of the library is defined here
// once; NBNavigationPath and Navigator apply the same operations, so their
// edges behave alike: counts and indexes out of range change nothing, and
// searches find the topmost match. Value type; the thread of its owner.
template<class Screen> class NavigationPath
{
public:
    NavigationPath() = default;
    NavigationPath(QList<Screen> elements)
        : elements(std::move(elements))
    { }
    NavigationPath(std::initializer_list<Screen> elements)
        : elements(elements)
    { }

    QList<Screen> elements;

    qsizetype count() const { return elements.size(); }
    bool isEmpty() const { return elements.isEmpty(); }
    std::optional<Screen> last() const
    {
        return elements.isEmpty() ? std::nullopt : std::optional<Screen>(elements.last());
    }

    void push(const Screen &screen) { elements.append(screen); }

    // Removes the last `count` screens when 0 <= count <= count(); any other
    // count changes nothing.
    void pop(qsizetype count = 1)
    {
        if (count >= 0 && count <= elements.size())
            elements.resize(elements.size() - count);
    }

    // Makes the screen at `index` the top (keeps 0…index); -1 empties the
    // path; an index below -1 or past the top changes nothing.
    void popToIndex(qsizetype index) { pop(elements.size() - 1 - index); }

    void popToRoot() { popToIndex(-1); }

    // Pops to the topmost screen for which `predicate` holds; false (and no
    // change) when there is none.
    bool popToWhere(const std::function<bool(const Screen &)> &predicate)
    {
        for (qsizetype i = elements.size() - 1; i >= 0; --i) {
            if (predicate(elements.at(i))) {
                popToIndex(i);
                return true;
            }
        }
        return false;
    }

    // Pops to the topmost screen equal to `screen`.
    bool popTo(const Screen &screen)
    {
        return popToWhere(
            [&screen](const Screen &candidate) { return navigation::detail::sameScreen(candidate, screen); });
    }

    // For identifiable screens: pops to the topmost screen whose `id` equals `id`.
    template<class Id>
    requires requires(const Screen &s, const Id &id) { s.id == id; }
    bool popToId(const Id &id)
    {
        return popToWhere([&id](const Screen &candidate) { return candidate.id == id; });
    }

    friend bool operator==(const NavigationPath &a, const NavigationPath &b)
    {
        return navigation::detail::sameScreens(a.elements, b.elements);
    }
    friend bool operator!=(const NavigationPath &a, const NavigationPath &b) { return !(a == b); }
};

// The type-erased path: elements of any value type, kept as QVariant. A value
// is stored wrapped once: appending a QVariant stores it as it is (a QVariant
// inside a QVariant is unwrapped), so append(5) and append(QVariant(5)) give
// equal paths. Elements compare with navigation::sameValue: values of
// different types never match ("5" is not 5), numbers by value. Value type;
// the thread of its owner.
class MIVORA_EXPORT NBNavigationPath : public NavigationPath<QVariant>
{
public:
    // The codable form: one type name and one JSON text per element, the top
    // element first. Encodes to (and decodes from) a flat JSON array of texts.
    struct MIVORA_EXPORT CodableRepresentation
    {
        // The elements, bottom first; each of a type registered with its coding.
        QList<QVariant> elements;

        // Throws EncodingError (an element of a type without coding, or the
        // element's own encoding error).
        void encode(Encoder &encoder) const;
        // Throws DecodingError: "Cannot instantiate type from name '<name>'." for
        // a name that names no registered type, "<name> does not conform to
        // Codable." for one without coding, and the container's and the
        // element's own errors.
        static CodableRepresentation decode(const Decoder &decoder);

        // Equal when both encode, to the same bytes.
        friend MIVORA_EXPORT bool operator==(const CodableRepresentation &a, const CodableRepresentation &b);
        friend bool operator!=(const CodableRepresentation &a, const CodableRepresentation &b)
        {
            return !(a == b);
        }
    };

    NBNavigationPath() = default;
    NBNavigationPath(QList<QVariant> elements);
    explicit NBNavigationPath(const CodableRepresentation &codable);
    // A path of the given values, in order, each wrapped once.
    template<class Sequence> static NBNavigationPath fromSequence(const Sequence &values)
    {
        NBNavigationPath path;
        for (const auto &value : values)
            path.append(value);
        return path;
    }

    template<class V> void append(const V &value)
    {
        if constexpr (std::is_same_v<V, QVariant>)
            elements.append(navigation::normalized(value));
        else
            elements.append(QVariant::fromValue(value));
    }
    void push(const QVariant &value) { append(value); }

    // Removes the last `k` elements. The caller passes 0 <= k <= count(); any
    // other k changes nothing and logs a warning.
    void removeLast(qsizetype k = 1);

    // Pops to the topmost element equal to `value`.
    bool popTo(const QVariant &value)
    {
        return NavigationPath<QVariant>::popTo(navigation::normalized(value));
    }
    // Pops to the topmost element that holds a T (an object of T or a subclass).
    template<class T> bool popToType()
    {
        return popToWhere([](const QVariant &element) { return navigation::holds<T>(element); });
    }
    // The same by registered type name (ScreenTypeRegistry).
    bool popToType(const QString &typeName);

    // The codable form; nothing when an element's type has no coding.
    std::optional<CodableRepresentation> codable() const;
};

} // namespace mivora

Q_DECLARE_METATYPE(mivora::NBNavigationPath)
