#pragma once

#include "core/Export.h"
#include "ui/Spring.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace mivora {

// The look of a colour picker bar: the animation of its swatches, the spacing
// around them, the swatch diameters (unselected, selected; the selected one is
// also the bar's maximum height) and the reset button's symbol. Sizes are
// stored as given, without checks. Bars read it from the environment
// (Environment.colorPickerBarStyle); where no item sets one, the default is a
// copy of `standard` taken the first time a default is needed.
// Value type; in QML `colorPickerBarStyle`, made from ColorPickerBarStyles.standard.
class MIVORA_EXPORT ColorPickerBarStyle
{
    Q_GADGET
    QML_VALUE_TYPE(colorPickerBarStyle)
    Q_PROPERTY(mivora::AnimationCurve animation MEMBER animation)
    Q_PROPERTY(double spacing MEMBER spacing)
    Q_PROPERTY(double colorSize MEMBER colorSize)
    Q_PROPERTY(double selectedColorSize MEMBER selectedColorSize)
    Q_PROPERTY(QString resetButtonImage MEMBER resetButtonImage)

public:
    // The shared, assignable standard style: the default animation, spacing 10,
    // swatches of 20 and 30, "xmark.circle". Built on first use. GUI thread.
    static ColorPickerBarStyle &standard();

    AnimationCurve animation = AnimationCurve::standard();
    double spacing = 10;
    double colorSize = 20;
    double selectedColorSize = 30;
    // A symbol name.
    QString resetButtonImage = QStringLiteral("xmark.circle");

    bool operator==(const ColorPickerBarStyle &) const = default;
};

// ColorPickerBarStyle.standard in QML.
class MIVORA_EXPORT ColorPickerBarStyles : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(mivora::ColorPickerBarStyle standard READ standard WRITE setStandard NOTIFY standardChanged)

public:
    using QObject::QObject;
    static ColorPickerBarStyle standard() { return ColorPickerBarStyle::standard(); }
    void setStandard(const ColorPickerBarStyle &style);

signals:
    void standardChanged();
};

} // namespace mivora
