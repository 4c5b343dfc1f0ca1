#pragma once

#include "core/Export.h"
#include "json/Coding.h"

#include <QDateTime>
#include <QString>

namespace mivora {

// A date as ISO 8601 text in UTC with whole seconds: "2024-05-01T12:34:56Z" (a fraction of
// a second is cut off). Reading also takes a fraction of up to nine digits and a numeric
// offset ("+03:00", "+0300"). Any thread.
struct MIVORA_EXPORT ISO8601Strategy
{
    using RawValue = QString;
    // Throws DecodingError (dataCorrupted) for a text that is not such a date.
    static QDateTime decode(const QString &text);
    static QString encode(const QDateTime &date);
};

// A date as seconds since 1970-01-01T00:00:00Z, fraction included. Any thread.
struct MIVORA_EXPORT TimestampStrategy
{
    using RawValue = double;
    // Throws DecodingError (dataCorrupted) for seconds that are not finite or
    // beyond what a date holds (milliseconds outside a qint64).
    static QDateTime decode(double seconds);
    static double encode(const QDateTime &date);
};

template<class S>
concept DateValueStrategy = requires(const typename S::RawValue &raw, const QDateTime &date)
{
    {
        S::decode(raw)
        } -> std::same_as<QDateTime>;
    {
        S::encode(date)
        } -> std::same_as<typename S::RawValue>;
};

// A date field coded through a strategy. It keeps the raw form it was made or read with
// and writes exactly that back; setting the date updates the raw form too.
template<DateValueStrategy S> class DateValue
{
public:
    using RawValue = typename S::RawValue;

    explicit DateValue(const QDateTime &wrappedValue)
        : m_value(S::encode(wrappedValue))
        , m_wrappedValue(wrappedValue)
    { }
    // Throws what the strategy throws for a raw value it cannot read.
    static DateValue fromRawValue(const RawValue &raw) { return DateValue(raw, S::decode(raw)); }

    const RawValue &value() const { return m_value; }
    const QDateTime &wrappedValue() const { return m_wrappedValue; }
    void setWrappedValue(const QDateTime &date)
    {
        m_wrappedValue = date;
        m_value = S::encode(date);
    }

private:
    DateValue(const RawValue &raw, const QDateTime &date)
        : m_value(raw)
        , m_wrappedValue(date)
    { }
    RawValue m_value;
    QDateTime m_wrappedValue;
};

// Takes the field's own place: no nesting, no key of its own.
template<class S> struct Coding<DateValue<S>>
{
    static DateValue<S> decode(const Decoder &decoder)
    {
        const typename S::RawValue raw = Coding<typename S::RawValue>::decode(decoder);
        try {
            return DateValue<S>::fromRawValue(raw);
        } catch (const DecodingError &error) {
            decoder.throwDataCorrupted(error.debugDescription(), std::current_exception());
        }
    }
    static void encode(Encoder &encoder, const DateValue<S> &value)
    {
        Coding<typename S::RawValue>::encode(encoder, value.value());
    }
};

} // namespace mivora
