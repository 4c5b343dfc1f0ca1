#pragma once

#include "core/Export.h"
#include "json/JSONError.h"
#include "json/JSONKey.h"
#include "json/JSONNumber.h"

#include <QFlags>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringConverter>
#include <QUrl>
#include <QVariant>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

class QDebug;

namespace mivora {

// A dynamic JSON value: the payload of loosely typed wire data, with its kind, lookups by
// key, index and path that never throw (a failed lookup yields a null value that carries
// the reason in error()), typed accessors in optional and lenient forms, merge and text
// output.
//
// The payload is a boost::json::value shared between copies: copying a JSON, subscripting
// it and iterating it never copy the tree (a lookup result points into its parent's tree);
// a write copies only what it needs when the payload is shared (copy on write). Every copy
// handed out as a boost::json value, and every written tree, lives on the default heap:
// a tree parsed into an arena is only ever read.
// A JSON value may be used from any thread, one thread per copy at a time.
class MIVORA_EXPORT JSON
{
public:
    enum class Type : int {
        number = 0,
        string = 1,
        bool_ = 2,
        array = 3,
        dictionary = 4,
        null = 5,
        unknown = 6
    };
    // The kind of a raw value 0...6; nothing for any other number.
    static std::optional<Type> typeFromRawValue(int rawValue);

    enum class ReadingOption { mutableContainers = 0x1, mutableLeaves = 0x2, fragmentsAllowed = 0x4 };
    Q_DECLARE_FLAGS(ReadingOptions, ReadingOption)
    enum class WritingOption {
        prettyPrinted = 0x1,
        sortedKeys = 0x2,
        fragmentsAllowed = 0x4,
        withoutEscapingSlashes = 0x8,
    };
    Q_DECLARE_FLAGS(WritingOptions, WritingOption)

    // Keys of the option map of rawString(const WritingOptionsMap &). The values expected:
    // jsonSerialization a JSON::WritingOptions, castNilToNSNull a bool, maxObjextDepth an
    // int, encoding a QStringConverter::Encoding. A value of another type counts as absent.
    enum class WritingOptionsKey { jsonSerialization, castNilToNSNull, maxObjextDepth, encoding };
    using WritingOptionsMap = QMap<WritingOptionsKey, QVariant>;

    // Nesting deeper than this is refused by the parser as invalid JSON.
    static constexpr int maxParseDepth = 512;

    // ---- construction ----------------------------------------------------------------
    JSON() noexcept;
    JSON(std::nullptr_t) noexcept;
    JSON(bool value);
    template<std::integral I>
    requires(
        !std::same_as<I,
            bool> && !std::same_as<I, char> && !std::same_as<I, char16_t> && !std::same_as<I, char32_t> && !std::same_as<I, wchar_t>)
        JSON(I value)
        : JSON(
            std::is_signed_v<I> ? JSONNumber::fromInt(qint64(value)) : JSONNumber::fromUInt(quint64(value)))
    { }
    JSON(double value);
    JSON(float value);
    JSON(const JSONNumber &value);
    JSON(const QString &value);
    JSON(const char *utf8);
    JSON(std::string_view utf8);
    JSON(const QList<JSON> &elements);
    JSON(const QMap<QString, JSON> &members);
    // Takes a copy of the tree (on the default heap).
    JSON(const boost::json::value &value);
    // Takes the tree over without copying it; its memory resource is only read from.
    JSON(boost::json::value &&value) noexcept;
    // Classifies any Qt value: Booleans, numbers, texts, lists, maps, null; a QByteArray
    // is parsed as JSON data (null when it does not parse); anything else (a date, a URL,
    // ...) gives kind unknown with error unsupportedType.
    JSON(const QVariant &value);
    template<class T>
    JSON(const std::optional<T> &value)
        : JSON()
    {
        if (value)
            *this = JSON(*value);
    }
    // Parses JSON data; null when it does not parse (the error is dropped).
    explicit JSON(const QByteArray &data);

    // Parses JSON data. Without fragmentsAllowed the top level must be an array or an
    // object. Throws JSONError(invalidJSON) for invalid JSON, invalid UTF-8 and nesting
    // deeper than maxParseDepth.
    static JSON fromData(const QByteArray &data, ReadingOptions options = {});
    // Parses the UTF-8 form of the text; null when it does not parse.
    static JSON parseJSON(const QString &text);
    // A new null value.
    static JSON null();
    static JSON fromArrayLiteral(std::initializer_list<JSON> elements);
    // A repeated key keeps its last value.
    static JSON fromDictionaryLiteral(std::initializer_list<std::pair<QString, JSON>> members);
    // The wrapped value; nothing when its kind is unknown.
    static std::optional<JSON> fromRawValue(const QVariant &value);

    JSON(const JSON &) = default;
    JSON(JSON &&) noexcept = default;
    JSON &operator=(const JSON &) = default;
    JSON &operator=(JSON &&) noexcept = default;
    ~JSON() = default;

    // ---- model -------------------------------------------------------------------------
    Type type() const { return m_type; }
    // The error of the operation that produced this value; nothing for an ordinary value.
    std::optional<JSONError> error() const;
    // The payload; a JSON null for kinds null and unknown.
    const boost::json::value &object() const { return *m_node; }
    // A copy of the payload, on the default heap.
    boost::json::value rawValue() const;
    // The payload as a Qt value (QVariantList, QVariantMap, ...); an invalid QVariant for
    // null and unknown.
    QVariant toVariant() const;

    // ---- subscripts --------------------------------------------------------------------
    // Member lookup: null with error wrongType on a non-dictionary (or this value's own
    // error), notExist for a missing key. Allocation-free for std::string_view keys.
    JSON operator[](std::string_view key) const;
    JSON operator[](const char *key) const { return (*this)[std::string_view(key)]; }
    JSON operator[](const QString &key) const;
    // Element lookup: null with error wrongType on a non-array (or this value's own
    // error), indexOutOfBounds outside the elements.
    template<std::integral I>
    requires(!std::same_as<I, bool>) JSON operator[](I index) const { return elementAt(qint64(index)); }
    JSON operator[](const JSONKey &key) const;
    // Path lookup: the first failure on the path is carried to the end; an empty path
    // gives this value.
    JSON operator[](std::initializer_list<JSONKey> path) const;
    JSON operator[](const QList<JSONKey> &path) const;

    // Stores never throw and never grow arrays or create containers: a store under a key
    // needs a dictionary (it adds or replaces the member), a store at an index needs an
    // array and an index inside it, and every container along a path must exist.
    void set(const JSONKey &key, const JSON &newValue);
    void set(std::initializer_list<JSONKey> path, const JSON &newValue);
    void set(const QList<JSONKey> &path, const JSON &newValue);

    // ---- collection of (text, JSON) pairs ---------------------------------------------
    // Array positions, dictionary positions (insertion order), or null for scalars.
    class MIVORA_EXPORT Index
    {
    public:
        enum class Kind { array, dictionary, null };
        static Index array(qsizetype position) { return Index(Kind::array, position); }
        static Index dictionary(qsizetype position) { return Index(Kind::dictionary, position); }
        static Index null() { return Index(Kind::null, 0); }
        Kind kind() const { return m_kind; }
        qsizetype position() const { return m_position; }

        friend bool operator==(const Index &a, const Index &b)
        {
            return a.m_kind == b.m_kind && (a.m_kind == Kind::null || a.m_position == b.m_position);
        }
        // Only positions of the same array or dictionary are ordered.
        friend bool operator<(const Index &a, const Index &b)
        {
            return a.m_kind == b.m_kind && a.m_kind != Kind::null && a.m_position < b.m_position;
        }
        friend bool operator<=(const Index &a, const Index &b) { return !(b < a); }
        friend bool operator>(const Index &a, const Index &b) { return b < a; }
        friend bool operator>=(const Index &a, const Index &b) { return !(a < b); }

    private:
        Index(Kind kind, qsizetype position)
            : m_kind(kind)
            , m_position(position)
        { }
        Kind m_kind;
        qsizetype m_position;
    };
    using Element = std::pair<QString, JSON>;

    Index startIndex() const;
    Index endIndex() const;
    Index indexAfter(const Index &index) const;
    // Array positions give their decimal text, dictionary positions their key; the null
    // position gives the empty text and a null value.
    Element operator[](const Index &index) const;

    class const_iterator
    {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Element;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Element;

        const_iterator() = default;
        Element operator*() const { return (*m_owner)[m_index]; }
        const_iterator &operator++()
        {
            m_index = m_owner->indexAfter(m_index);
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b)
        {
            return a.m_index == b.m_index;
        }

    private:
        friend class JSON;
        const_iterator(const JSON *owner, Index index)
            : m_owner(owner)
            , m_index(index)
        { }
        const JSON *m_owner = nullptr;
        Index m_index = Index::null();
    };
    const_iterator begin() const { return const_iterator(this, startIndex()); }
    const_iterator end() const { return const_iterator(this, endIndex()); }
    // Elements of an array, members of a dictionary, 0 for every other kind.
    qsizetype count() const;
    qsizetype size() const { return count(); }
    bool isEmpty() const { return count() == 0; }

    // ---- typed accessors ---------------------------------------------------------------
    // The optional forms read their own kind only (numbers also read a Boolean as 1 or
    // 0); the ...Value forms convert more kinds and give a default otherwise. Setters
    // replace the payload and clear the error; an absent optional stores null.
    std::optional<QList<JSON>> array() const;
    QList<JSON> arrayValue() const;
    std::optional<boost::json::array> arrayObject() const;
    void setArrayObject(const std::optional<boost::json::array> &value);
    std::optional<QMap<QString, JSON>> dictionary() const;
    QMap<QString, JSON> dictionaryValue() const;
    std::optional<boost::json::object> dictionaryObject() const;
    void setDictionaryObject(const std::optional<boost::json::object> &value);

    std::optional<bool> bool_() const;
    void setBool(std::optional<bool> value);
    // Texts "true", "y", "t", "yes", "1" in any case read as true; numbers by non-zero.
    bool boolValue() const;
    void setBoolValue(bool value);

    std::optional<QString> string() const;
    void setString(const std::optional<QString> &value);
    // Numbers give their text, Booleans "true"/"false", other kinds the empty text.
    QString stringValue() const;
    void setStringValue(const QString &value);

    std::optional<JSONNumber> number() const;
    // A Boolean number is stored as a Boolean.
    void setNumber(const std::optional<JSONNumber> &value);
    // Texts are read as a decimal number (0 when they are not one); other kinds give 0.0.
    JSONNumber numberValue() const;
    void setNumberValue(const JSONNumber &value);

    std::optional<std::nullptr_t> null_() const;
    void setNull();

    // For a string only: a text holding a percent escape is parsed as it is, any other
    // text is percent-encoded for a URL query first.
    std::optional<QUrl> url() const;
    void setUrl(const std::optional<QUrl> &value);

    std::optional<double> double_() const;
    double doubleValue() const;
    void setDouble(std::optional<double> value);
    void setDoubleValue(double value);
    std::optional<float> float_() const;
    float floatValue() const;
    void setFloat(std::optional<float> value);
    void setFloatValue(float value);
    std::optional<qint64> int_() const;
    qint64 intValue() const;
    void setInt(std::optional<qint64> value);
    void setIntValue(qint64 value);
    std::optional<quint64> uInt() const;
    quint64 uIntValue() const;
    void setUInt(std::optional<quint64> value);
    void setUIntValue(quint64 value);
    std::optional<qint8> int8() const;
    qint8 int8Value() const;
    void setInt8(std::optional<qint8> value);
    void setInt8Value(qint8 value);
    std::optional<quint8> uInt8() const;
    quint8 uInt8Value() const;
    void setUInt8(std::optional<quint8> value);
    void setUInt8Value(quint8 value);
    std::optional<qint16> int16() const;
    qint16 int16Value() const;
    void setInt16(std::optional<qint16> value);
    void setInt16Value(qint16 value);
    std::optional<quint16> uInt16() const;
    quint16 uInt16Value() const;
    void setUInt16(std::optional<quint16> value);
    void setUInt16Value(quint16 value);
    std::optional<qint32> int32() const;
    qint32 int32Value() const;
    void setInt32(std::optional<qint32> value);
    void setInt32Value(qint32 value);
    std::optional<quint32> uInt32() const;
    quint32 uInt32Value() const;
    void setUInt32(std::optional<quint32> value);
    void setUInt32Value(quint32 value);
    std::optional<qint64> int64() const;
    qint64 int64Value() const;
    void setInt64(std::optional<qint64> value);
    void setInt64Value(qint64 value);
    std::optional<quint64> uInt64() const;
    quint64 uInt64Value() const;
    void setUInt64(std::optional<quint64> value);
    void setUInt64Value(quint64 value);

    // True when the value carries no error.
    bool exists() const { return m_error == NoError; }

    // ---- merge -------------------------------------------------------------------------
    // Dictionaries merge member by member (recursively; a member of another kind
    // replaces), arrays concatenate, other kinds are replaced by the other value. Throws
    // JSONError(wrongType) when the two top-level kinds differ, leaving this value as it was.
    void merge(const JSON &other);
    JSON merged(const JSON &other) const;

    // ---- comparison --------------------------------------------------------------------
    // Values of different kinds are never equal nor ordered; numbers compare by value;
    // texts by the code points of their canonical composition (NFC), so canonically
    // equivalent texts are equal (inside arrays and dictionaries texts compare as they
    // are); arrays and dictionaries only compare equal; unknown equals nothing. The
    // error takes no part.
    friend MIVORA_EXPORT bool operator==(const JSON &a, const JSON &b);
    friend bool operator!=(const JSON &a, const JSON &b) { return !(a == b); }
    friend MIVORA_EXPORT bool operator<(const JSON &a, const JSON &b);
    friend MIVORA_EXPORT bool operator<=(const JSON &a, const JSON &b);
    friend MIVORA_EXPORT bool operator>=(const JSON &a, const JSON &b);
    friend MIVORA_EXPORT bool operator>(const JSON &a, const JSON &b);

    // ---- text output -------------------------------------------------------------------
    // The JSON data of an array or a dictionary. Throws JSONError(invalidJSON) for any
    // other kind, for a non-finite number and for nesting deeper than maxParseDepth (what
    // the parser would refuse).
    QByteArray rawData(WritingOptions options = {}) const;
    // A text or number gives its own text (no quotes), a Boolean "true"/"false", null
    // "null", an array or dictionary its JSON text; nothing for unknown or a failure.
    std::optional<QString> rawString(QStringConverter::Encoding encoding = QStringConverter::Utf8,
        WritingOptions options = WritingOption::prettyPrinted) const;
    // With castNilToNSNull true, containers are written in a compact form of our own
    // ("{"a": 1,"b": [1,2]}") whose nesting is limited by maxObjextDepth (default 10).
    std::optional<QString> rawString(const WritingOptionsMap &options) const;
    // rawString() or "unknown".
    QString description() const;
    QString debugDescription() const { return description(); }

private:
    friend class Decoder;
    friend class JSONDecoder;
    // Parses into one arena that is freed with the last value sharing the tree: for
    // documents that are only read while one decode runs (values decoded from it are
    // copies). Throws like fromData.
    static JSON fromDataInArena(const QByteArray &data);
    // This value for a decoded result: shares the tree when it is on the default heap,
    // else copies it there so the result neither pins nor writes the arena.
    JSON detachedFromArena() const;
    using Storage = std::shared_ptr<boost::json::value>;
    enum ErrorCode : qint16 { NoError = 0 };

    JSON(Storage root, boost::json::value *node, Type type, int error)
    noexcept
        : m_root(std::move(root))
        , m_node(node)
        , m_type(type)
        , m_error(qint16(error))
    { }
    static JSON failure(int error) noexcept;
    static Type typeOf(const boost::json::value &value) noexcept;
    JSON child(boost::json::value &node) const noexcept;
    JSON elementAt(qint64 index) const noexcept;
    JSON memberAt(std::string_view key) const noexcept;
    void assign(boost::json::value &&value);
    boost::json::value &detach();
    void setPath(const JSONKey *first, const JSONKey *last, const JSON &newValue);
    std::optional<QString> render(
        QStringConverter::Encoding encoding, const WritingOptionsMap &options, int maxDepth) const;

    Storage m_root;
    boost::json::value *m_node;
    Type m_type;
    qint16 m_error;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(JSON::ReadingOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(JSON::WritingOptions)

// Equal values hash alike (1 and 1.0 included).
MIVORA_EXPORT size_t qHash(const JSON &value, size_t seed = 0);
MIVORA_EXPORT QDebug operator<<(QDebug debug, const JSON &value);

} // namespace mivora

template<> struct std::hash<mivora::JSON>
{
    size_t operator()(const mivora::JSON &value) const { return mivora::qHash(value); }
};
