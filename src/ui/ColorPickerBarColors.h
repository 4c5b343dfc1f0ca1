#pragma once

#include "core/Export.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace mivora {

// The colours of a colour picker bar. Colours are the same when their red,
// green, blue and alpha values (8 bits each) are, however they were made (a
// colour picked as hue, saturation and value equals the swatch it matches);
// QColor's own == also compares how a colour was specified.
// In QML the singleton ColorPickerBarColors. Any thread.
class MIVORA_EXPORT ColorPickerBarColors : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QList<QColor> standard READ standardColors CONSTANT)

public:
    using QObject::QObject;

    // The 15 named system colours (their light shades), in order: black,
    // gray, white, red, pink, orange, yellow, indigo, purple, blue, cyan,
    // teal, mint, green, brown.
    static QList<QColor> standardColors();
    // The standard colours, after a clear swatch (transparent) when `withClearColor`.
    Q_INVOKABLE static QList<QColor> colors(bool withClearColor);

    static bool same(const QColor &a, const QColor &b);
    // For QML, where a missing colour is undefined or null: two missing
    // colours are the same; a missing and a present one are not.
    Q_INVOKABLE static bool equal(const QVariant &a, const QVariant &b);
    // Whether `color` is present (a colour, not undefined or null).
    Q_INVOKABLE static bool isPresent(const QVariant &color);
};

} // namespace mivora
