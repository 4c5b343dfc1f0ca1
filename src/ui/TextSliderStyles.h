#pragma once

#include "core/Export.h"

#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;

namespace mivora {

// The library's text slider styles as components for Environment.textSliderStyle:
//     Environment.textSliderStyle: TextSliderStyles.bordered
// A style is a Component whose root item has a `configuration` property
// (TextSliderConfiguration); it draws the slider, showing the standard field
// with TextSliderLabel { configuration: ... }. Styles hold no state, so one
// component per engine serves every slider.
class MIVORA_EXPORT TextSliderStyles : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QQmlComponent *plain READ plain CONSTANT)
    Q_PROPERTY(QQmlComponent *bordered READ bordered CONSTANT)

public:
    using QObject::QObject;

    QQmlComponent *plain();
    QQmlComponent *bordered();

    // The plain style of `engine`.
    static QQmlComponent *plainComponent(QQmlEngine *engine);

private:
    QQmlComponent *component(QPointer<QQmlComponent> &slot, const char *file);

    QPointer<QQmlComponent> m_plain;
    QPointer<QQmlComponent> m_bordered;
};

} // namespace mivora
