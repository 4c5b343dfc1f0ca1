#pragma once

#include "core/Export.h"

#include <QDataStream>
#include <QString>

#include <optional>

namespace mivora {

// A number kept in the keychain as an archived object (never as text): an
// integer, a 32-bit float, a double or a boolean, readable as any of them.
class MIVORA_EXPORT KeychainNumber
{
public:
    enum class Kind : quint8 { integer = 1, float32 = 2, float64 = 3, boolean = 4 };

    explicit KeychainNumber(qint64 value);
    explicit KeychainNumber(int value)
        : KeychainNumber(qint64(value))
    { }
    explicit KeychainNumber(float value);
    explicit KeychainNumber(double value);
    explicit KeychainNumber(bool value);

    Kind kind() const { return m_kind; }
    // Fractions are cut towards zero; values out of range are clamped, NaN is 0.
    qint64 integerValue() const;
    double doubleValue() const;
    float floatValue() const;
    // Whether the number is not zero.
    bool boolValue() const;

    friend bool operator==(const KeychainNumber &, const KeychainNumber &) = default;

    static QString archiveClassName() { return QStringLiteral("KeychainNumber"); }
    void encodeArchive(QDataStream &stream) const;
    static std::optional<KeychainNumber> decodeArchive(QDataStream &stream);

private:
    KeychainNumber(Kind kind, qint64 integer, double real)
        : m_kind(kind)
        , m_integer(integer)
        , m_real(real)
    { }

    Kind m_kind;
    qint64 m_integer = 0; // integer and boolean
    double m_real = 0; // float32 and float64
};

} // namespace mivora
