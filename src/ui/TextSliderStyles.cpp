/*
 * Creates each style's component on first request and returns the same one afterwards; C++ callers
 * holding only an engine reach the plain one through the QML singleton.
 */
#include "ui/TextSliderStyles.h"

#include <QQmlEngine>

namespace mivora {

QQmlComponent *TextSliderStyles::plain()
{
    return component(m_plain, "PlainTextSliderStyle.qml");
}

QQmlComponent *TextSliderStyles::bordered()
{
    return component(m_bordered, "BorderedTextSliderStyle.qml");
}

QQmlComponent *TextSliderStyles::component(QPointer<QQmlComponent> &slot, const char *file)
{
    // The slot turns null if the component is destroyed, so the next request makes a new one.
    // Without an engine nothing is stored, and a later call can still succeed.
    if (!slot) {
        QQmlEngine *engine = qmlEngine(this);
        if (!engine)
            return nullptr;
        slot = new QQmlComponent(engine,
            QUrl(QStringLiteral("qrc:/qt-project.org/imports/MivoraChat/ui/") + QLatin1String(file)),
            QQmlComponent::PreferSynchronous, this);
    }
    return slot;
}

QQmlComponent *TextSliderStyles::plainComponent(QQmlEngine *engine)
{
    if (!engine)
        return nullptr;
    const int type = qmlTypeId("MivoraChat", 1, 0, "TextSliderStyles");
    auto *styles = type >= 0 ? engine->singletonInstance<TextSliderStyles *>(type) : nullptr;
    return styles ? styles->plain() : nullptr;
}

} // namespace mivora

#include "moc_TextSliderStyles.cpp"
