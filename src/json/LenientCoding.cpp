/*
 * Reads record members whose JSON kind varies between senders, and writes dates back in one fixed
 * form. Each reader looks the member up by key and branches on its stored kind. The identifier and
 * Boolean readers answer nothing for kinds they don't take, whereas the date reader throws for a
 * present value it cannot use. The field wrappers in the header call these functions, so a change
 * here alters every record that uses them.
 */
#include "json/LenientCoding.h"

#include "core/Iso8601.h"

#include <cmath>

namespace mivora {

namespace bj = boost::json;

std::optional<QString> decodeIdentifierIfPresent(
    const KeyedDecodingContainer &container, std::string_view key)
{
    const bj::value *member = container.find(key);
    if (!member)
        return std::nullopt;
    if (member->is_string())
        return QString::fromUtf8(member->get_string().data(), qsizetype(member->get_string().size()));
    if (member->is_int64())
        return QString::number(member->get_int64());
    if (member->is_uint64())
        return QString::number(member->get_uint64());
    if (member->is_double()) {
        const double d = member->get_double();
        // Whole doubles count as integers: 42.0 gives "42", 42.5 gives nothing. The upper bound,
        // 2^63, is excluded because it does not fit qint64 and the cast would be undefined. NaN
        // fails the first test and infinities the range.
        if (std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return QString::number(qint64(d));
    }
    return std::nullopt;
}

std::optional<bool> decodeLenientBoolIfPresent(
    const KeyedDecodingContainer &container, std::string_view key, bool acceptInteger)
{
    const bj::value *member = container.find(key);
    if (!member)
        return std::nullopt;
    switch (member->kind()) {
    case bj::kind::bool_:
        return member->get_bool();
    case bj::kind::string:
        return member->get_string() == "true";
    case bj::kind::int64:
        return acceptInteger && member->get_int64() == 1;
    case bj::kind::uint64:
        // Boost.JSON's parser uses this kind only above the signed range, so a parsed 1 arrives as
        // int64 and is handled above.
        return false;
    case bj::kind::double_:
        return acceptInteger && member->get_double() == 1.0;
    default:
        return std::nullopt;
    }
}

QDateTime decodeISO8601DateOrNow(const KeyedDecodingContainer &container, std::string_view key)
{
    const bj::value *member = container.find(key);
    // Only absence or null falls back to the current time. Text that is present but malformed is
    // reported below instead of being replaced.
    if (!member || member->is_null())
        return QDateTime::currentDateTimeUtc();
    // This call has to leave the function by throwing, since get_string() below requires a string.
    if (!member->is_string())
        container.decoder(key).throwTypeMismatch(QStringLiteral("String"));
    const bj::string &text = member->get_string();
    if (const std::optional<QDateTime> date = Iso8601::fromUtf8(std::string_view(text.data(), text.size())))
        return *date;
    container.throwDataCorrupted(
        key, QStringLiteral("Date string does not match format expected by formatter."));
}

} // namespace mivora

namespace mivora::detail {

// These lines mirror the extern ones at the end of the header, so both lists should name the same
// types.
MIVORA_FIELD_CODERS(, LenientBool)
MIVORA_FIELD_CODERS(, LenientBoolOrInteger)
MIVORA_FIELD_CODERS(, LenientId)
MIVORA_FIELD_CODERS(, DateOrNow)
MIVORA_FIELD_CODERS(, Lenient<QString>)
MIVORA_FIELD_CODERS(, Lenient<bool>)

void encodeISO8601WithMilliseconds(Encoder &encoder, const QDateTime &date)
{
    // An invalid date has no instant to write, so it becomes null, which decodeISO8601DateOrNow()
    // would read back as the current time.
    if (!date.isValid()) {
        encoder.target() = nullptr;
        return;
    }
    char buffer[Iso8601::maxLength];
    const int length = Iso8601::write(date.toMSecsSinceEpoch(), 0, buffer);
    encoder.target() = bj::string_view(buffer, size_t(length));
}

} // namespace mivora::detail
