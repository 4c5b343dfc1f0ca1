// AnyEncodable, AnyDecodable and AnyCodable: their shared core (detail::AnyValue) and
// their equality and hashing.

#include "json/AnyCodable.h"

#include "core/Collections_p.h"
#include "json/JSONVariant_p.h"
#include "json/ValueDescription.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QUrl>

#include <cmath>

namespace mivora {

namespace {

namespace bj = boost::json;

// A valid QVariant of type Nullptr. It differs from an invalid QVariant, which stands for the
// absent value, and the equality operators tell the two apart.
QVariant nullValue()
{
    return QVariant::fromValue(nullptr);
}

// The native types, in the order of the type tests.
bool isNative(int id)
{
    switch (id) {
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::SChar:
    case QMetaType::Char:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::QString:
        return true;
    default:
        return false;
    }
}

// Both values must already have the same native type, since only the type of `a` picks the branch.
// Unsigned types get their own branch because values above 2^63 - 1 don't fit the signed one.
// Floating values follow the language's ==, so a NaN is unequal even to itself.
bool nativeEqual(const QVariant &a, const QVariant &b)
{
    switch (a.metaType().id()) {
    case QMetaType::Float:
        return a.toFloat() == b.toFloat();
    case QMetaType::Double:
        return a.toDouble() == b.toDouble();
    case QMetaType::QString:
        return a.toString() == b.toString();
    case QMetaType::Bool:
        return a.toBool() == b.toBool();
    case QMetaType::ULongLong:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
        return a.toULongLong() == b.toULongLong();
    default:
        return a.toLongLong() == b.toLongLong();
    }
}

// Branches exactly as nativeEqual does, so that equal values reach the same qHash overload. A type
// moved to another branch there must move here too.
size_t nativeHash(const QVariant &value, size_t seed)
{
    switch (value.metaType().id()) {
    case QMetaType::Float:
        return ::qHash(value.toFloat(), seed);
    case QMetaType::Double:
        return ::qHash(value.toDouble(), seed);
    case QMetaType::QString:
        return ::qHash(value.toString(), seed);
    case QMetaType::Bool:
        return ::qHash(value.toBool(), seed);
    case QMetaType::ULongLong:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
        return ::qHash(value.toULongLong(), seed);
    default:
        return ::qHash(value.toLongLong(), seed);
    }
}

// A list or map passes the "collection of W" test when every element holds a W (an
// empty one always passes).
template<class W> bool isWrapperList(const QVariant &value)
{
    // A QStringList holds texts and no wrappers, so it passes only when it is empty.
    if (value.metaType().id() != QMetaType::QVariantList)
        return value.metaType().id() == QMetaType::QStringList && value.toStringList().isEmpty();
    const QVariantList list = value.toList();
    return std::all_of(list.cbegin(), list.cend(),
        [](const QVariant &e) { return e.metaType() == QMetaType::fromType<W>(); });
}

template<class W> bool isWrapperMap(const QVariant &value)
{
    if (!isVariantMap(value))
        return false;
    const QVariantMap map = value.toMap();
    return std::all_of(
        map.cbegin(), map.cend(), [](const QVariant &e) { return e.metaType() == QMetaType::fromType<W>(); });
}

// Both sides must have passed isWrapperList<W>. Elements are compared with W's own ==, so a nested
// wrapper follows the rules of its class and not those of deepEqual.
template<class W> bool wrapperListsEqual(const QVariant &a, const QVariant &b)
{
    const QVariantList x = a.toList();
    const QVariantList y = b.toList();
    if (x.size() != y.size())
        return false;
    for (qsizetype i = 0; i < x.size(); ++i) {
        if (!(x[i].value<W>() == y[i].value<W>()))
            return false;
    }
    return true;
}

// Keys are unique in a QVariantMap, so equal sizes plus every key of `x` found in `y` prove that
// the key sets match. No second pass over `y` is needed.
template<class W> bool wrapperMapsEqual(const QVariant &a, const QVariant &b)
{
    const QVariantMap x = a.toMap();
    const QVariantMap y = b.toMap();
    if (x.size() != y.size())
        return false;
    for (auto it = x.cbegin(); it != x.cend(); ++it) {
        const auto other = y.constFind(it.key());
        if (other == y.cend() || !(it.value().value<W>() == other.value().value<W>()))
            return false;
    }
    return true;
}

// Gives the hash of a collection of W, or the bare seed for anything else. Values that share the
// seed merely collide; equality still separates them.
template<class W> size_t wrapperHash(const QVariant &value, size_t seed)
{
    if (isWrapperMap<W>(value)) {
        const QVariantMap map = value.toMap();
        // Entry hashes are added up, so their order doesn't matter. Each key's hash seeds the hash
        // of its value, which ties the two together: swapping the values of two keys normally
        // changes the sum.
        size_t h = ::qHash(4, seed);
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            h += qHash(it.value().value<W>(), ::qHash(it.key(), seed));
        return h;
    }
    // An empty QStringList also gets here and hashes as size 0, just like an empty QVariantList,
    // to which it compares equal.
    if (isWrapperList<W>(value)) {
        const QVariantList list = value.toList();
        size_t h = ::qHash(list.size(), seed);
        // Each result seeds the next, so the order of the elements counts, as it does in
        // wrapperListsEqual.
        for (const QVariant &element : list)
            h = qHash(element.value<W>(), h);
        return h;
    }
    return seed;
}

// The value inside a wrapper held in a QVariant, for the deep comparison.
QVariant unwrapped(const QVariant &value)
{
    // Takes off one wrapper layer only. Elements of a list or map inside it are unwrapped when
    // deepEqual recurses into them.
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<AnyCodable>())
        return value.value<AnyCodable>().value();
    if (type == QMetaType::fromType<AnyEncodable>())
        return value.value<AnyEncodable>().value();
    if (type == QMetaType::fromType<AnyDecodable>())
        return value.value<AnyDecodable>().value();
    return value;
}

// Booleans count as numbers here, which lets true match 1 in the deep comparison. Text is native
// too but must stay out, or numberOf would try to convert it.
bool isNumberLike(const QVariant &value)
{
    const int id = value.metaType().id();
    return (isNative(id) && id != QMetaType::QString)
        || value.metaType() == QMetaType::fromType<JSONNumber>();
}

// Call only after isNumberLike: whatever passes the switch and the JSONNumber test is taken for a
// signed integer.
JSONNumber numberOf(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return JSONNumber::fromBool(value.toBool());
    case QMetaType::Float:
    case QMetaType::Double:
        return JSONNumber::fromDouble(value.toDouble());
    case QMetaType::ULongLong:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
        return JSONNumber::fromUInt(value.toULongLong());
    default:
        break;
    }
    if (value.metaType() == QMetaType::fromType<JSONNumber>())
        return value.value<JSONNumber>();
    return JSONNumber::fromInt(value.toLongLong());
}

// Object equality of plain values: numbers (and Booleans) by value, texts, nulls,
// lists and maps element-wise.
bool deepEqual(const QVariant &left, const QVariant &right)
{
    const QVariant a = unwrapped(left);
    const QVariant b = unwrapped(right);
    // Must come before the type check further down, which would reject 1 against 1.0 because one
    // is a LongLong and the other a Double.
    if (isNumberLike(a) && isNumberLike(b))
        return numberOf(a) == numberOf(b);
    const int idA = a.metaType().id();
    const int idB = b.metaType().id();
    // A null matches only another null.
    if (idA == QMetaType::Nullptr || idB == QMetaType::Nullptr)
        return idA == idB;
    if (isVariantList(a) && isVariantList(b)) {
        const QVariantList x = a.toList();
        const QVariantList y = b.toList();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!deepEqual(x[i], y[i]))
                return false;
        }
        return true;
    }
    if (isVariantMap(a) && isVariantMap(b)) {
        const QVariantMap x = a.toMap();
        const QVariantMap y = b.toMap();
        if (x.size() != y.size())
            return false;
        for (auto it = x.cbegin(); it != x.cend(); ++it) {
            const auto other = y.constFind(it.key());
            if (other == y.cend() || !deepEqual(it.value(), other.value()))
                return false;
        }
        return true;
    }
    // What is left, such as texts, dates and URLs, must share a type before QVariant's own ==
    // decides. A text therefore never matches a URL with the same characters.
    if (idA != idB)
        return false;
    return a == b;
}

// Writes a held JSONNumber in the narrowest form that fits. Only this type takes the 0 and 1 rule:
// a plain qlonglong 1 has its own row in encodeValue and is written as an integer.
void encodeNumber(Encoder &encoder, const JSONNumber &number)
{
    // Tests in order: Bool holds 0 and 1, then the integers, then the floating types.
    if (number.isBool()
        || (number.isIntegral() && (number == JSONNumber::fromInt(0) || number == JSONNumber::fromInt(1)))) {
        // An integral 0 or 1 leaves as a Boolean even when it was not made from one; 2 is the
        // first positive integer that passes on to the tests below.
        encoder.target() = number.boolValue();
        return;
    }
    if (number.kind() == JSONNumber::Kind::Double && !number.isIntegral()) {
        Coding<double>::encode(encoder, number.doubleValue());
        return;
    }
    if (number.kind() == JSONNumber::Kind::Double) {
        const double d = number.doubleValue();
        // The bounds are -2^63, 2^63 and 2^64, all exact as doubles. The upper ones are exclusive
        // because the casts would be undefined there. So 2.0 is written as the integer 2, 1e19 is
        // too large for qint64 but fits quint64, and 1e20 stays a double.
        if (d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            encoder.target() = qint64(d);
        else if (d >= 0 && d < 18446744073709551616.0)
            encoder.target() = quint64(d);
        else
            encoder.target() = d;
        return;
    }
    encoder.target() = number.toValue();
}

// The equality rows every wrapper W shares: the same native type, then maps and then
// lists whose every element is a W. Nothing when no row applies.
template<class W> std::optional<bool> sharedRowsEqual(const QVariant &x, const QVariant &y)
{
    // The types must be identical, not just the values: a LongLong 1 and a Double 1.0 match no
    // row, and the caller decides what that means.
    if (x.metaType() == y.metaType() && isNative(x.metaType().id()))
        return nativeEqual(x, y);
    // Once both sides are wrapper maps the answer is final, also when it is false. The same holds
    // for lists below. An empty collection passes the test for any W, so two empty maps are equal.
    if (isWrapperMap<W>(x) && isWrapperMap<W>(y))
        return wrapperMapsEqual<W>(x, y);
    if (isWrapperList<W>(x) && isWrapperList<W>(y))
        return wrapperListsEqual<W>(x, y);
    return std::nullopt;
}

// The hash of what sharedRowsEqual compares.
template<class W> size_t sharedRowsHash(const QVariant &held, size_t seed)
{
    // Nulls, absent values and collections of plain values all end up with the bare seed, because
    // wrapperHash finds no W in them.
    if (isNative(held.metaType().id()))
        return nativeHash(held, seed);
    return wrapperHash<W>(held, seed);
}

} // namespace

// ---- the shared core ------------------------------------------------------------------

namespace detail {

// Stores a null that counts as present. It is encoded like the absent value but is not equal to
// it.
AnyValue::AnyValue(std::nullptr_t)
    : m_value(nullValue())
{ }

AnyValue::AnyValue(bool value)
    : m_value(value)
{ }

// Widened to qlonglong, as in the qint64 constructor, so that the same number given as int or
// qint64 has one native type and compares equal.
AnyValue::AnyValue(int value)
    : m_value(qlonglong(value))
{ }

AnyValue::AnyValue(qint64 value)
    : m_value(qlonglong(value))
{ }

AnyValue::AnyValue(double value)
    : m_value(value)
{ }

// Without this overload a string literal would pick the bool constructor, since a pointer converts
// to bool before a conversion to QString is considered.
AnyValue::AnyValue(const char *utf8)
    : m_value(QString::fromUtf8(utf8))
{ }

AnyValue::AnyValue(const QString &value)
    : m_value(value)
{ }

template<class W> QVariant AnyValue::arrayOf(std::initializer_list<W> elements)
{
    QVariantList list;
    // An element with its own encode function is stored whole, because its held value alone would
    // lose that function. Others are stored bare, so the literal {1, 2} becomes a list of two
    // qlonglong values, which is not a wrapper list for the equality tests.
    for (const W &element : elements)
        list.append(element.m_encode ? QVariant::fromValue(element) : element.m_value);
    return list;
}

template<class W> QVariant AnyValue::dictionaryOf(std::initializer_list<std::pair<QString, W>> members)
{
    QVariantMap map;
    for (const auto &[key, element] : members) {
        // insert would overwrite, so the test is what keeps the first value of a repeated key. As
        // in arrayOf, only elements with an encode function stay wrapped.
        if (!map.contains(key))
            map.insert(key, element.m_encode ? QVariant::fromValue(element) : element.m_value);
    }
    return map;
}

// Picks the encoding by the type of the held value. Types with a constant id go through the
// switch, then types known only by their QMetaType are tested one by one. The wrapper's own encode
// function comes last, so it runs only for a held type that no earlier row handles.
void AnyValue::encodeValue(Encoder &encoder) const
{
    const QVariant &value = m_value;
    const QMetaType type = value.metaType();
    switch (type.id()) {
    // The absent value and the null both become a JSON null, so the difference between them is
    // lost in the output.
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        encoder.target() = nullptr;
        return;
    case QMetaType::Bool:
        encoder.target() = value.toBool();
        return;
    case QMetaType::LongLong:
    case QMetaType::SChar:
    case QMetaType::Char:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
        encoder.target() = qint64(value.toLongLong());
        return;
    case QMetaType::ULongLong:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
        Coding<quint64>::encode(encoder, value.toULongLong());
        return;
    case QMetaType::Float:
        Coding<float>::encode(encoder, value.toFloat());
        return;
    case QMetaType::Double:
        Coding<double>::encode(encoder, value.toDouble());
        return;
    case QMetaType::QString:
        Coding<QString>::encode(encoder, value.toString());
        return;
    case QMetaType::QDateTime:
        Coding<QDateTime>::encode(encoder, value.toDateTime());
        return;
    case QMetaType::QUrl:
        Coding<QUrl>::encode(encoder, value.toUrl());
        return;
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        UnkeyedEncodingContainer container = encoder.unkeyedContainer();
        // Wrapping each plain element in an AnyEncodable leads the recursion back to this method.
        // An element that already is one is taken out as it stands, which keeps its encode
        // function. An AnyCodable element is wrapped like a plain value and handled by its own row
        // below.
        for (const QVariant &element : value.toList())
            container.encode(element.metaType() == QMetaType::fromType<AnyEncodable>()
                    ? element.value<AnyEncodable>()
                    : AnyEncodable(element));
        return;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        KeyedEncodingContainer container = encoder.container();
        // A QVariantHash is turned into a map as well, so members are visited in key order and not
        // in the hash's varying order.
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // Must outlive the encode call, because the string_view only points into these bytes.
            const QByteArray key = it.key().toUtf8();
            const QVariant &element = it.value();
            container.encode(std::string_view(key.constData(), size_t(key.size())),
                element.metaType() == QMetaType::fromType<AnyEncodable>() ? element.value<AnyEncodable>()
                                                                          : AnyEncodable(element));
        }
        return;
    }
    case QMetaType::QByteArray:
        Coding<QByteArray>::encode(encoder, value.toByteArray());
        return;
    default:
        break;
    }
    // These types have no constant id to use as a case label, hence the chain of comparisons.
    if (type == QMetaType::fromType<JSONNumber>()) {
        encodeNumber(encoder, value.value<JSONNumber>());
        return;
    }
    if (type == QMetaType::fromType<AnyEncodable>()) {
        value.value<AnyEncodable>().encode(encoder);
        return;
    }
    if (type == QMetaType::fromType<AnyCodable>()) {
        value.value<AnyCodable>().encode(encoder);
        return;
    }
    if (type == QMetaType::fromType<JSON>()) {
        Coding<JSON>::encode(encoder, value.value<JSON>());
        return;
    }
    if (type == QMetaType::fromType<bj::value>()) {
        Coding<bj::value>::encode(encoder, value.value<bj::value>());
        return;
    }
    // Checks the pointer first and then that the function it points to is not empty.
    if (m_encode && *m_encode) {
        (*m_encode)(encoder);
        return;
    }
    // Reached by a type without a row, for example a QTime, when there is no encode function
    // either. The message names AnyEncodable for the other wrappers too.
    encoder.throwInvalidValue(
        valueDescription(value), QStringLiteral("AnyEncodable value cannot be encoded"));
}

// AnyDecodable and AnyCodable both wrap the result of this method, so the two read the same JSON
// into the same variants.
QVariant AnyValue::decodeValue(const Decoder &decoder)
{
    // Bool, then Int, UInt and Double in turn, then text, arrays and objects.
    return variantOf(decoder.value(), {VariantNumbers::integersFirst, VariantNumbers::integersFirst, true});
}

QString AnyValue::describe() const
{
    return valueDescription(m_value);
}

QString AnyValue::debugDescribe(const char *typeName) const
{
    return QString::fromLatin1(typeName) + u'(' + valueDebugDescription(m_value) + u')';
}

} // namespace detail

// ---- AnyEncodable ----------------------------------------------------------------------

AnyEncodable AnyEncodable::fromArrayLiteral(std::initializer_list<AnyEncodable> elements)
{
    return AnyEncodable(arrayOf(elements));
}

AnyEncodable AnyEncodable::fromDictionaryLiteral(
    std::initializer_list<std::pair<QString, AnyEncodable>> members)
{
    return AnyEncodable(dictionaryOf(members));
}

// Not reflexive for every value: a null or a list of plain values matches no shared row and ends
// as false. Such a value used as a QHash key can't be found again.
bool operator==(const AnyEncodable &a, const AnyEncodable &b)
{
    const QVariant &x = a.value();
    const QVariant &y = b.value();
    // An absent value equals only another absent one. Past this line both sides hold something, if
    // only a null.
    if (!x.isValid() || !y.isValid())
        return !x.isValid() && !y.isValid();
    return sharedRowsEqual<AnyEncodable>(x, y).value_or(false);
}

size_t qHash(const AnyEncodable &value, size_t seed)
{
    return sharedRowsHash<AnyEncodable>(value.value(), seed);
}

// ---- AnyDecodable ----------------------------------------------------------------------

bool operator==(const AnyDecodable &a, const AnyDecodable &b)
{
    const QVariant &x = a.value();
    const QVariant &y = b.value();
    // The shared rows have no entry for nulls, so without this test two nulls would compare
    // unequal, as they do for AnyEncodable.
    if (x.metaType().id() == QMetaType::Nullptr && y.metaType().id() == QMetaType::Nullptr)
        return true;
    if (!x.isValid() || !y.isValid())
        return !x.isValid() && !y.isValid();
    return sharedRowsEqual<AnyDecodable>(x, y).value_or(false);
}

size_t qHash(const AnyDecodable &value, size_t seed)
{
    return sharedRowsHash<AnyDecodable>(value.value(), seed);
}

// ---- AnyCodable ------------------------------------------------------------------------

AnyCodable AnyCodable::fromArrayLiteral(std::initializer_list<AnyCodable> elements)
{
    return AnyCodable(arrayOf(elements));
}

AnyCodable AnyCodable::fromDictionaryLiteral(std::initializer_list<std::pair<QString, AnyCodable>> members)
{
    return AnyCodable(dictionaryOf(members));
}

// Tries the strict shared rows first and the deep comparison only for collections they don't
// cover. A top-level 1 and 1.0 are therefore unequal, while the plain lists [1] and [1.0] are
// equal.
bool operator==(const AnyCodable &a, const AnyCodable &b)
{
    const QVariant &x = a.value();
    const QVariant &y = b.value();
    if (!x.isValid() || !y.isValid())
        return !x.isValid() && !y.isValid();
    // A false from a shared row is final. Two lists made up only of AnyCodable elements are never
    // compared deeply, so there an element 1 differs from an element 1.0.
    if (const std::optional<bool> equal = sharedRowsEqual<AnyCodable>(x, y))
        return *equal;
    // Reached when at least one side has an element that is not an AnyCodable; deepEqual then
    // unwraps elements as needed, so a wrapped 1 can match a plain one.
    if ((isVariantMap(x) && isVariantMap(y)) || (isVariantList(x) && isVariantList(y)))
        return deepEqual(x, y);
    const bool nullX = x.metaType().id() == QMetaType::Nullptr;
    const bool nullY = y.metaType().id() == QMetaType::Nullptr;
    return nullX && nullY;
}

size_t qHash(const AnyCodable &value, size_t seed)
{
    // Lists and maps feed nothing: the deep comparison calls lists and maps of plain
    // values and of wrappers equal, so only the native values may be hashed.
    const QVariant &held = value.value();
    if (isNative(held.metaType().id()))
        return nativeHash(held, seed);
    // Every list, map, null and absent value shares this hash. Large sets of such keys collide,
    // and operator== has to tell them apart.
    return seed;
}

} // namespace mivora
