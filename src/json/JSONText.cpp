// Text output of JSON values.

#include "json/JSON.h"

#include "core/Console.h"
#include "json/JSONWriter.h"
#include "json/JSON_p.h"

#include <QDebug>
#include <QStringConverter>

#include <algorithm>
#include <climits>

namespace mivora {

static_assert(JSONWriter::maxDepth == JSON::maxParseDepth, "the writer writes what the parser reads");

namespace bj = boost::json;
using detail::toQString;

namespace {

void printSerializationFailure(const JSONError &error)
{
    console::print(
        QStringLiteral("Could not serialize object to JSON because: ") + error.localizedDescription());
}

// The stored type must match T exactly, and no QVariant conversion is tried. An int 1 given for a
// bool option counts as absent, and the caller's default applies.
template<class T>
std::optional<T> typedOption(const JSON::WritingOptionsMap &options, JSON::WritingOptionsKey key)
{
    const auto it = options.constFind(key);
    if (it == options.cend() || it->metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return it->template value<T>();
}

// Takes the signed integer types listed and clamps them to int, so a qlonglong 5000000000 becomes
// INT_MAX. A value of another type, such as an unsigned int or a text, counts as absent.
std::optional<int> depthOption(const JSON::WritingOptionsMap &options)
{
    const auto it = options.constFind(JSON::WritingOptionsKey::maxObjextDepth);
    if (it == options.cend())
        return std::nullopt;
    switch (it->metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return int(std::clamp<qlonglong>(it->toLongLong(), INT_MIN, INT_MAX));
    default:
        return std::nullopt;
    }
}

// Reads the bytes as if they were in the given encoding; it does not convert them to it. For
// UTF-8, fromUtf8() replaces bad sequences and never fails, while the other encodings give nullopt
// on a decoding error.
std::optional<QString> decode(const QByteArray &utf8, QStringConverter::Encoding encoding)
{
    if (encoding == QStringConverter::Utf8)
        return QString::fromUtf8(utf8);
    QStringDecoder decoder(encoding);
    QString text = decoder.decode(utf8);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The compact form of rawString with castNilToNSNull: "[a,b]" and "{"k": v,"k2": v2}".
// Fails when a value lies maxDepth containers deep or a number is not finite.
bool renderCompact(const bj::value &value, int depth, QByteArray &out)
{
    // Scalars use up a level too: with depth 2, [1] renders, but in [[1]] the inner 1 arrives with
    // depth 0 and fails.
    if (depth < 1)
        return false;
    switch (value.kind()) {
    case bj::kind::array: {
        out.append('[');
        bool first = true;
        for (const bj::value &element : value.get_array()) {
            if (!first)
                out.append(',');
            first = false;
            // On failure out keeps the text written so far, so the caller has to discard it.
            if (!renderCompact(element, depth - 1, out))
                return false;
        }
        out.append(']');
        return true;
    }
    case bj::kind::object: {
        out.append('{');
        bool first = true;
        for (const bj::key_value_pair &member : value.get_object()) {
            if (!first)
                out.append(',');
            first = false;
            JSONWriter::appendString(member.key(), false, out);
            out.append(": ");
            if (!renderCompact(member.value(), depth - 1, out))
                return false;
        }
        out.append('}');
        return true;
    }
    case bj::kind::string:
        JSONWriter::appendString(value.get_string(), false, out);
        return true;
    case bj::kind::double_:
        return JSONWriter::appendDouble(value.get_double(), out);
    case bj::kind::int64:
    case bj::kind::uint64:
        // The dereference holds because fromValue() returns a number for both integer kinds.
        out.append(JSONNumber::fromValue(value)->stringValue().toLatin1());
        return true;
    case bj::kind::bool_:
        out.append(value.get_bool() ? "true" : "false");
        return true;
    case bj::kind::null:
        out.append("null");
        return true;
    }
    return false;
}

} // namespace

// ---- text output -----------------------------------------------------------------------

QByteArray JSON::rawData(WritingOptions options) const
{
    // Only containers can be the top level here. render() therefore handles scalars itself before
    // it calls this method.
    if (m_type != Type::array && m_type != Type::dictionary)
        throw JSONError(JSONError::invalidJSON);
    JSONWriter::Options writerOptions;
    writerOptions.prettyPrinted = options.testFlag(WritingOption::prettyPrinted);
    writerOptions.sortedKeys = options.testFlag(WritingOption::sortedKeys);
    // The option is worded negatively and the writer's flag positively, hence the inversion:
    // without the option, slashes are escaped.
    writerOptions.escapeSlashes = !options.testFlag(WritingOption::withoutEscapingSlashes);
    QByteArray out;
    if (!JSONWriter::write(*m_node, writerOptions, out))
        throw JSONError(JSONError::invalidJSON);
    return out;
}

std::optional<QString> JSON::render(
    QStringConverter::Encoding encoding, const WritingOptionsMap &options, int maxDepth) const
{
    // Checked before the type, so even a plain number fails with a depth of 0. This exception
    // leaves render(), and the rawString() overloads print it; the failures further down return
    // nullopt without a message.
    if (maxDepth < 1)
        throw JSONError(JSONError::invalidJSON);
    // Top-level scalars come out as bare text: the string a"b is returned as it is, without quotes
    // or escapes, though inside an array it would be written as JSON.
    switch (m_type) {
    case Type::number:
        return JSONNumber::fromValue(*m_node)->stringValue();
    case Type::string:
        return toQString(m_node->get_string());
    case Type::bool_:
        return m_node->get_bool() ? QStringLiteral("true") : QStringLiteral("false");
    case Type::null:
        return QStringLiteral("null");
    case Type::unknown:
        return std::nullopt;
    case Type::array:
    case Type::dictionary:
        break;
    }
    // Beyond the check above, maxDepth limits nesting only on this path; rawData() does not
    // receive it. The jsonSerialization entry is not consulted here.
    if (typedOption<bool>(options, WritingOptionsKey::castNilToNSNull).value_or(false)) {
        // Text made here, not data: the encoding has nothing to decode.
        QByteArray out;
        if (!renderCompact(*m_node, maxDepth, out))
            return std::nullopt;
        return QString::fromUtf8(out);
    }
    // An entry of another type, such as a plain int, is ignored and gives pretty printing.
    const WritingOptions writing = typedOption<WritingOptions>(options, WritingOptionsKey::jsonSerialization)
                                       .value_or(WritingOptions(WritingOption::prettyPrinted));
    try {
        return decode(rawData(writing), encoding);
    } catch (const JSONError &) {
        // Stopped here so that an unserializable container reaches rawString() as nullopt and not
        // as an exception to print.
        return std::nullopt;
    }
}

std::optional<QString> JSON::rawString(QStringConverter::Encoding encoding, WritingOptions options) const
{
    try {
        // The map has no castNilToNSNull entry, so containers go through rawData(), and the 10
        // only has to pass the minimum depth check.
        return render(encoding, {{WritingOptionsKey::jsonSerialization, QVariant::fromValue(options)}}, 10);
    } catch (const JSONError &error) {
        printSerializationFailure(error);
        return std::nullopt;
    }
}

std::optional<QString> JSON::rawString(const WritingOptionsMap &options) const
{
    const QStringConverter::Encoding encoding
        = typedOption<QStringConverter::Encoding>(options, WritingOptionsKey::encoding)
              .value_or(QStringConverter::Utf8);
    // The 10 replaces an absent or wrongly typed depth only. A given 0 or negative depth is passed
    // on, and render() throws for it.
    const int depth = depthOption(options).value_or(10);
    try {
        return render(encoding, options, depth);
    } catch (const JSONError &error) {
        printSerializationFailure(error);
        return std::nullopt;
    }
}

QString JSON::description() const
{
    // A value of Type::unknown and a container that fails to serialize both read as "unknown".
    return rawString().value_or(QStringLiteral("unknown"));
}

QDebug operator<<(QDebug debug, const JSON &value)
{
    // Restores the stream's settings at the end of the scope, so noquote() does not affect what
    // the caller prints next.
    QDebugStateSaver saver(debug);
    debug.noquote() << value.description();
    return debug;
}

} // namespace mivora
