#pragma once

#include "core/Export.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace mivora {

// What a colour picker bar does: whether the system picker offers an opacity
// control, whether the bar may show a reset button, and the colour that button
// writes (invalid: it clears the value). Bars read it from the environment
// (Environment.colorPickerBarConfig); where no item sets one, the default is a
// copy of `standard` taken the first time a default is needed.
// Value type; in QML `colorPickerBarConfig`, made with ColorPickerBarConfigs.make(...).
class MIVORA_EXPORT ColorPickerBarConfig
{
    Q_GADGET
    QML_VALUE_TYPE(colorPickerBarConfig)
    Q_PROPERTY(bool addOpacityToPicker MEMBER addOpacityToPicker)
    Q_PROPERTY(bool addResetButton MEMBER addResetButton)
    Q_PROPERTY(QColor resetButtonValue MEMBER resetButtonValue)

public:
    // The shared, assignable standard: opacity control on, no reset button,
    // no reset colour. GUI thread.
    static ColorPickerBarConfig &standard();

    bool addOpacityToPicker = true;
    bool addResetButton = false;
    QColor resetButtonValue;

    bool operator==(const ColorPickerBarConfig &) const = default;
};

// ColorPickerBarConfig.standard in QML, and a maker for other values.
class MIVORA_EXPORT ColorPickerBarConfigs : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(mivora::ColorPickerBarConfig standard READ standard WRITE setStandard NOTIFY standardChanged)

public:
    using QObject::QObject;
    static ColorPickerBarConfig standard() { return ColorPickerBarConfig::standard(); }
    void setStandard(const ColorPickerBarConfig &config);

    // `resetButtonValue` undefined (an invalid colour) for none.
    Q_INVOKABLE mivora::ColorPickerBarConfig make(
        bool addOpacityToPicker, bool addResetButton, const QColor &resetButtonValue = QColor()) const;

signals:
    void standardChanged();
};

} // namespace mivora
