#pragma once

#include "core/Export.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace mivora {

// How a number is written and read back as text: the locale's digits and
// separators, between a least and a most number of fraction digits, with or
// without group separators. An unset locale follows the current default locale
// at each use. Value type; any thread.
class MIVORA_EXPORT FloatingPointFormat
{
    Q_GADGET
    QML_VALUE_TYPE(floatingPointFormat)
    Q_PROPERTY(int minimumFractionDigits MEMBER minimumFractionDigits)
    Q_PROPERTY(int maximumFractionDigits MEMBER maximumFractionDigits)
    Q_PROPERTY(bool grouping MEMBER grouping)

public:
    // The text slider's default: current locale, 0 to 1 fraction digits, no grouping.
    static FloatingPointFormat standard();

    Q_INVOKABLE QString format(double value) const;
    // The number the text shows; nothing when it is not a number in this format.
    std::optional<double> parse(const QString &text) const;

    QLocale effectiveLocale() const { return locale.value_or(QLocale()); }

    std::optional<QLocale> locale;
    int minimumFractionDigits = 0;
    int maximumFractionDigits = 1;
    bool grouping = false;

    bool operator==(const FloatingPointFormat &) const = default;
};

} // namespace mivora
