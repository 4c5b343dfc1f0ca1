#pragma once

#include "core/Export.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace mivora {

// One drop shadow: colour (invalid: the default shadow colour, black at 33 %),
// blur radius and offset in points (y positive downwards). A radius r blurs
// like a Gaussian of standard deviation r points. Value type; in QML
// `viewShadowStyle`, made with ViewShadowStyles.make(color, radius, x, y).
class MIVORA_EXPORT ViewShadowStyle
{
    Q_GADGET
    QML_VALUE_TYPE(viewShadowStyle)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(qreal radius MEMBER radius)
    Q_PROPERTY(qreal x MEMBER x)
    Q_PROPERTY(qreal y MEMBER y)
    Q_PROPERTY(QColor effectiveColor READ effectiveColor)
    Q_PROPERTY(qreal effectRadius READ effectRadius)
    Q_PROPERTY(int effectSamples READ effectSamples)

public:
    QColor color;
    qreal radius = 0;
    qreal x = 0;
    qreal y = 0;

    // Black in linear sRGB at opacity 0.33.
    static QColor defaultColor();
    QColor effectiveColor() const { return color.isValid() ? color : defaultColor(); }

    // The radius and samples of a Qt5Compat DropShadow that draws this blur
    // (its deviation is (radius + 1) / 3.3333): 10 r / 3 - 1, at least 0.
    qreal effectRadius() const;
    int effectSamples() const;

    // The presets. `none` is fixed; the others are shared and assignable (GUI
    // thread): shadows read them each time they draw.
    static ViewShadowStyle none();
    static ViewShadowStyle &badge();
    static ViewShadowStyle &elevated();
    static ViewShadowStyle &sticker();

    bool operator==(const ViewShadowStyle &) const = default;
};

// The presets in QML: Shadow { style: ViewShadowStyles.badge }; assigning
// ViewShadowStyles.badge changes every shadow drawn with it.
class MIVORA_EXPORT ViewShadowStyles : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(mivora::ViewShadowStyle none READ none CONSTANT)
    Q_PROPERTY(mivora::ViewShadowStyle badge READ badge WRITE setBadge NOTIFY presetsChanged)
    Q_PROPERTY(mivora::ViewShadowStyle elevated READ elevated WRITE setElevated NOTIFY presetsChanged)
    Q_PROPERTY(mivora::ViewShadowStyle sticker READ sticker WRITE setSticker NOTIFY presetsChanged)

public:
    using QObject::QObject;

    static ViewShadowStyle none() { return ViewShadowStyle::none(); }
    static ViewShadowStyle badge() { return ViewShadowStyle::badge(); }
    static ViewShadowStyle elevated() { return ViewShadowStyle::elevated(); }
    static ViewShadowStyle sticker() { return ViewShadowStyle::sticker(); }
    void setBadge(const ViewShadowStyle &style);
    void setElevated(const ViewShadowStyle &style);
    void setSticker(const ViewShadowStyle &style);

    // An invalid colour (undefined) makes a style with the default colour.
    Q_INVOKABLE mivora::ViewShadowStyle make(const QColor &color, qreal radius, qreal x, qreal y) const;

signals:
    void presetsChanged();
};

} // namespace mivora
