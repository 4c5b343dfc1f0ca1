/*
 * Turns the JSON value at a Decoder into a basic C++ or Qt value and writes such values back
 * through an Encoder; the Coding specialisations forward to these functions. A reader first checks
 * the kind of the value and reports typeMismatch for a wrong one, then converts and reports
 * dataCorrupted for content that does not fit. decodeJSON takes the value without such a check.
 * The readers rely on the throw helpers not returning, since the conversions below them assume the
 * kind is right. A writer fills encoder.target(), and the number writers test for infinity and NaN
 * before touching it. The functions share no mutable state, and the explicit instantiations at the
 * end give common field types one copy of their coders.
 */
#include "json/Coding.h"

#include "core/Urls.h"
#include "json/DateValue.h"
#include "json/JSONVariant_p.h"

#include <cmath>

namespace mivora::detail {

namespace {

namespace bj = boost::json;

// 2001-01-01T00:00:00Z in seconds since 1970.
constexpr double referenceDateOffset = 978307200.0;

// The value must hold a number, because the result of fromValue is dereferenced unchecked; callers
// test the kind first.
QString numberText(const bj::value &value)
{
    return JSONNumber::fromValue(value)->stringValue();
}

// The number at the decoder, or the matching error for another kind.
JSONNumber numberAt(const Decoder &decoder, const QString &type)
{
    const bj::value &value = decoder.value();
    if (!value.is_int64() && !value.is_uint64() && !value.is_double())
        decoder.throwTypeMismatch(type);
    return *JSONNumber::fromValue(value);
}

} // namespace

// For "[with T = mivora::Foo<int>; ...]" the text after "T = " is cut at the ";" to
// "mivora::Foo<int>", then cut becomes 8, just past the "::", and the result is "Foo<int>".
QString unqualifiedTypeName(const char *prettyFunction)
{
    // "... typeName() [with T = mivora::Foo<int>; ...]"
    QString text = QString::fromUtf8(prettyFunction);
    const qsizetype start = text.indexOf(QLatin1String("T = "));
    if (start < 0)
        return QStringLiteral("Any");
    text = text.mid(start + 4);
    int depth = 0;
    qsizetype end = 0;
    // A ";" or "]" ends the name only outside angle brackets, so template arguments stay whole.
    for (; end < text.size(); ++end) {
        const QChar c = text[end];
        if (c == u'<')
            ++depth;
        else if (c == u'>')
            --depth;
        else if ((c == u';' || c == u']') && depth == 0)
            break;
    }
    text.truncate(end);
    // Drop namespace qualifiers outside template arguments.
    depth = 0;
    qsizetype cut = 0;
    // The last "::" at depth 0 wins, so nested namespaces all go, while QList<mivora::Foo> keeps
    // its inner qualifier. The bound i + 1 keeps the look at the second colon inside the text.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'<')
            ++depth;
        else if (text[i] == u'>')
            --depth;
        else if (depth == 0 && text[i] == u':' && text[i + 1] == u':')
            cut = i + 2;
    }
    return text.mid(cut);
}

bool decodeBool(const Decoder &decoder)
{
    const bj::value &value = decoder.value();
    if (!value.is_bool())
        decoder.throwTypeMismatch(QStringLiteral("Bool"));
    return value.get_bool();
}

// The caller's limits are those of its integer type, so its narrowing cast of the result loses
// nothing. For qint8 the range is -128 to 127, and 300 is reported as not fitting in Int8.
qint64 decodeSigned(const Decoder &decoder, qint64 min, qint64 max, const QString &type)
{
    const bj::value &value = decoder.value();
    if (!value.is_int64() && !value.is_uint64() && !value.is_double())
        decoder.throwTypeMismatch(type);
    const std::optional<qint64> n = exactInt64(value);
    if (!n || *n < min || *n > max)
        decoder.throwDataCorrupted(
            QStringLiteral("Parsed JSON number <%1> does not fit in %2.").arg(numberText(value), type));
    return *n;
}

// Needs no lower limit, as quint64 starts at 0. It is separate from decodeSigned because values
// above the qint64 maximum must pass here.
quint64 decodeUnsigned(const Decoder &decoder, quint64 max, const QString &type)
{
    const bj::value &value = decoder.value();
    if (!value.is_int64() && !value.is_uint64() && !value.is_double())
        decoder.throwTypeMismatch(type);
    const std::optional<quint64> n = exactUInt64(value);
    if (!n || *n > max)
        decoder.throwDataCorrupted(
            QStringLiteral("Parsed JSON number <%1> does not fit in %2.").arg(numberText(value), type));
    return *n;
}

// A number a record keeps is finite: an infinity or NaN (which JSON text cannot
// carry, but a parser may make of "1e400") would be dropped when it is written again.
void throwIfNotFinite(const Decoder &decoder, double d, const QString &type)
{
    if (!std::isfinite(d))
        decoder.throwDataCorrupted(
            QStringLiteral("Parsed JSON number <%1> is not a finite %2.").arg(numberText(decoder.value()), type));
}

double decodeDouble(const Decoder &decoder)
{
    const double d = numberAt(decoder, QStringLiteral("Double")).doubleValue();
    throwIfNotFinite(decoder, d, QStringLiteral("Double"));
    return d;
}

float decodeFloat(const Decoder &decoder)
{
    const double d = numberAt(decoder, QStringLiteral("Float")).doubleValue();
    throwIfNotFinite(decoder, d, QStringLiteral("Float"));
    // The magnitude is tested while still a double, before narrowing: 1e39 exceeds the float
    // maximum of about 3.4e38 and is rejected. Lost precision is accepted, so 0.1 becomes the
    // nearest float.
    if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max()))
        decoder.throwDataCorrupted(QStringLiteral("Parsed JSON number <%1> does not fit in Float.")
                                       .arg(numberText(decoder.value())));
    return float(d);
}

QString decodeString(const Decoder &decoder)
{
    const bj::value &value = decoder.value();
    if (!value.is_string())
        decoder.throwTypeMismatch(QStringLiteral("String"));
    const bj::string &s = value.get_string();
    // The length is passed explicitly, so a NUL character inside the text does not end it.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

bool withTransientString(const Decoder &decoder, const std::function<bool(const QString &)> &f)
{
    const bj::value &value = decoder.value();
    if (!value.is_string())
        decoder.throwTypeMismatch(QStringLiteral("String"));
    const bj::string &s = value.get_string();
    constexpr size_t shortLength = 64;
    // An ASCII byte equals its UTF-16 unit, so widening bytes is a full conversion. One byte of
    // 0x80 or more, as in "é" (0xC3 0xA9), makes the buffer useless and sends the text to fromUtf8
    // below, as does a length of 65 bytes.
    if (s.size() <= shortLength) {
        char16_t buffer[shortLength];
        bool ascii = true;
        for (size_t i = 0; i < s.size(); ++i) {
            const uchar c = uchar(s[i]);
            ascii = ascii && c < 0x80;
            buffer[i] = c;
        }
        // fromRawData does not copy: the QString points at the stack buffer, which is gone once
        // this function returns. That is why f must finish with the text before returning.
        if (ascii)
            return f(QString::fromRawData(reinterpret_cast<const QChar *>(buffer), qsizetype(s.size())));
    }
    return f(QString::fromUtf8(s.data(), qsizetype(s.size())));
}

// The view points into the decoder's document and owns nothing, so it must not outlive that value.
std::string_view stringAt(const Decoder &decoder)
{
    const bj::value &value = decoder.value();
    if (!value.is_string())
        decoder.throwTypeMismatch(QStringLiteral("String"));
    const bj::string &s = value.get_string();
    return std::string_view(s.data(), s.size());
}

void encodeUtf8(Encoder &encoder, std::string_view text)
{
    encoder.target() = bj::string_view(text.data(), text.size());
}

// Reads the string a second time for the message. Coding<E>::decode calls this only after its own
// string check has passed, so decodeString finds text here.
void throwInvalidEnumText(const Decoder &decoder, const QString &type)
{
    decoder.throwDataCorrupted(
        QStringLiteral("Cannot initialize %1 from invalid String value %2").arg(type, decodeString(decoder)));
}

// The optional is never empty: a value that is not text throws in stringAt. The type matches what
// Family::readKey returns for string_view keys, and the view still points into the document.
std::optional<std::string_view> stringMember(const KeyedDecodingContainer &container, std::string_view key)
{
    return stringAt(container.decoder(key));
}

// Ends Family::decode when there is no fallback and the discriminator's value matches none of the
// cases; the error is reported at that key.
void throwNoFamilyCase(const KeyedDecodingContainer &container, std::string_view key)
{
    container.throwDataCorrupted(key, QStringLiteral("No record of the family is read for this value."));
}

QByteArray decodeData(const Decoder &decoder)
{
    const bj::value &value = decoder.value();
    if (!value.is_string())
        decoder.throwTypeMismatch(QStringLiteral("Data"));
    const bj::string &s = value.get_string();
    // Without AbortOnBase64DecodingErrors Qt skips invalid characters and returns whatever is
    // left, so damaged text would pass as data.
    QByteArray::FromBase64Result result = QByteArray::fromBase64Encoding(
        QByteArray(s.data(), qsizetype(s.size())), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        decoder.throwDataCorrupted(QStringLiteral("Encountered Data is not valid Base64."));
    return std::move(result.decoded);
}

QDateTime decodeDate(const Decoder &decoder)
{
    // The field's own path goes with a number that makes no date.
    const auto fromSeconds = [&decoder](double seconds) {
        try {
            return TimestampStrategy::decode(seconds);
        } catch (const DecodingError &error) {
            // The original error travels along as the cause; std::current_exception has to be
            // called inside this handler to capture it.
            decoder.throwDataCorrupted(error.debugDescription(), std::current_exception());
        }
    };
    switch (decoder.options().dateStrategy) {
    case DateCodingStrategy::deferredToDate:
        // The number counts from 2001, so 0 becomes 978307200, which is 2001-01-01T00:00:00Z.
        // decodeDouble runs before the lambda, so its errors leave unchanged.
        return fromSeconds(decodeDouble(decoder) + referenceDateOffset);
    case DateCodingStrategy::secondsSince1970:
        return fromSeconds(decodeDouble(decoder));
    case DateCodingStrategy::iso8601:
        break;
    }
    const QString text = decodeString(decoder);
    try {
        return ISO8601Strategy::decode(text);
    } catch (const DecodingError &) {
        decoder.throwDataCorrupted(QStringLiteral("Expected date string to be ISO8601-formatted."));
    }
}

QUrl decodeUrl(const Decoder &decoder)
{
    const std::optional<QUrl> url = urls::fromString(decodeString(decoder));
    if (!url)
        decoder.throwDataCorrupted(QStringLiteral("Invalid URL string."));
    return *url;
}

JSON decodeJSON(const Decoder &decoder)
{
    return decoder.json();
}

// The type name serves only the error text, as in "Unable to encode Double.nan directly in JSON."
void encodeDouble(Encoder &encoder, double value, const char *type)
{
    if (!std::isfinite(value)) {
        const QString text = std::isnan(value)
            ? QStringLiteral("nan")
            : (value > 0 ? QStringLiteral("infinity") : QStringLiteral("-infinity"));
        encoder.throwInvalidValue(text,
            QStringLiteral("Unable to encode %1.%2 directly in JSON.").arg(QString::fromLatin1(type), text));
    }
    encoder.target() = value;
}

void encodeFloat(Encoder &encoder, float value)
{
    // A non-finite float is widened only to reach encodeDouble's error, with "Float" in the text.
    // A finite one goes through JSONNumber::fromFloat instead of being widened here, where 0.1f
    // would turn into 0.10000000149011612.
    if (!std::isfinite(value))
        encodeDouble(encoder, double(value), "Float");
    else
        encoder.target() = JSONNumber::fromFloat(value).toValue();
}

void encodeString(Encoder &encoder, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // The assignment copies the characters into the JSON value, so the local byte array may go
    // away afterwards.
    encoder.target() = bj::string_view(utf8.constData(), size_t(utf8.size()));
}

void encodeData(Encoder &encoder, const QByteArray &value)
{
    const QByteArray text = value.toBase64();
    encoder.target() = bj::string_view(text.constData(), size_t(text.size()));
}

void encodeDate(Encoder &encoder, const QDateTime &value)
{
    switch (encoder.options().dateStrategy) {
    case DateCodingStrategy::deferredToDate:
        // Mirrors decodeDate: the offset added there is subtracted here, so 2001-01-01T00:00:00Z
        // is written as 0.
        encodeDouble(encoder, TimestampStrategy::encode(value) - referenceDateOffset, "Double");
        return;
    case DateCodingStrategy::secondsSince1970:
        encodeDouble(encoder, TimestampStrategy::encode(value), "Double");
        return;
    case DateCodingStrategy::iso8601:
        encodeString(encoder, ISO8601Strategy::encode(value));
        return;
    }
}

void encodeUrl(Encoder &encoder, const QUrl &value)
{
    // FullyEncoded keeps reserved and non-ASCII characters percent-encoded, so a space is written
    // as %20.
    encodeString(encoder, value.toString(QUrl::FullyEncoded));
}

namespace {

// The JSON form of a payload: integral doubles that fit 64 bits become integers (negative
// zero excepted).
void normalise(bj::value &value)
{
    switch (value.kind()) {
    case bj::kind::double_: {
        const double d = value.get_double();
        // As an integer, -0.0 would become 0 and lose its sign.
        if (d == 0 && std::signbit(d))
            break; // negative zero stays a double
        // The upper bounds are exclusive because 2^63 and 2^64 are exact doubles but lie just past
        // the integer ranges, where the cast would be undefined. So 3.0 becomes 3, 1e19 takes the
        // unsigned branch, and 2.5 and 1e20 stay doubles.
        if (std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            value = qint64(d);
        else if (std::trunc(d) == d && d >= 0 && d < 18446744073709551616.0)
            value = quint64(d);
        break;
    }
    case bj::kind::array:
        for (bj::value &element : value.get_array())
            normalise(element);
        break;
    case bj::kind::object:
        for (bj::key_value_pair &member : value.get_object())
            normalise(member.value());
        break;
    default:
        break;
    }
}

// Searches nested arrays and objects and stops at the first infinity or NaN; an empty container
// has none.
bool hasNonFinite(const bj::value &value)
{
    switch (value.kind()) {
    case bj::kind::double_:
        return !std::isfinite(value.get_double());
    case bj::kind::array:
        for (const bj::value &element : value.get_array()) {
            if (hasNonFinite(element))
                return true;
        }
        return false;
    case bj::kind::object:
        for (const bj::key_value_pair &member : value.get_object()) {
            if (hasNonFinite(member.value()))
                return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace

void encodeJSON(Encoder &encoder, const JSON &value)
{
    // Checked on the source before the target is assigned, so a refused value leaves nothing half
    // written.
    if (hasNonFinite(value.object()))
        encoder.throwInvalidValue(
            value.description(), QStringLiteral("Unable to encode a non-finite number directly in JSON."));
    bj::value &target = encoder.target();
    // The copy is normalised in place, so the caller's JSON keeps its doubles.
    target = value.object();
    normalise(target);
}

} // namespace mivora::detail

namespace mivora::detail {

// With an empty prefix the macros define what the extern declarations in the header only announce,
// so both lists must name the same types: an entry declared there but missing here can fail at
// link time. Each line of this form makes four functions, a reader and a writer for F and for
// std::optional<F>.
MIVORA_FIELD_CODERS_AND_OPTIONAL(, QString)
MIVORA_FIELD_CODERS_AND_OPTIONAL(, bool)
MIVORA_FIELD_CODERS_AND_OPTIONAL(, int)
MIVORA_FIELD_CODERS_AND_OPTIONAL(, qint64)
MIVORA_FIELD_CODERS_AND_OPTIONAL(, double)
MIVORA_FIELD_CODERS_AND_OPTIONAL(, QUrl)
MIVORA_FIELD_CODERS_AND_OPTIONAL(, QDateTime)
MIVORA_FIELD_CODERS_AND_OPTIONAL(, JSON)
MIVORA_FIELD_CODERS_AND_OPTIONAL(, QList<QString>)
MIVORA_FIELD_CODERS(, Nullable<QString>)
MIVORA_FIELD_CODERS(, Nullable<JSON>)

} // namespace mivora::detail
