/*
 * Builds the fixed set of random bubbles a chat shows while it loads. The constructor fills the
 * list once, shared() hands out that one instance to C++ and QML alike, and messages() and
 * gradient() turn the bubbles and the palette into values QML can read.
 */
#include "view/chat/PlaceholderModel.h"

#include "ui/SystemPalette.h"
#include "view/chat/bubble/BubbleModels.h"

#include <QCoreApplication>
#include <QLocale>
#include <QQmlEngine>
#include <QRandomGenerator>

namespace mivora {

PlaceholderModel::PlaceholderModel()
{
    QRandomGenerator *random = QRandomGenerator::system();
    const QLocale locale;
    for (int n = 1; n <= count; ++n) {
        // bounded() leaves out its upper end, so the + 1 is what lets a length of 44 come up.
        const int length = static_cast<int>(random->bounded(shortest, longest + 1));
        const MsgBound side = random->bounded(2) == 0 ? MsgBound::inbound : MsgBound::outbound;
        m_bubbles.append(ChatBubble::placeholder(locale.toString(n), QString(length, QChar(0x2763)), side));
    }
}

PlaceholderModel &PlaceholderModel::shared()
{
    static PlaceholderModel *const model = [] {
        auto *made = new PlaceholderModel;
        // CppOwnership keeps a QML engine from deleting the object, whose pointer shared() goes on
        // handing out.
        QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
        // The first caller may be on a worker thread. A QObject can be pushed to another thread
        // but not pulled, so its creator moves it here.
        if (QCoreApplication *app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return *model;
}

QVariantList PlaceholderModel::messages() const
{
    QVariantList list;
    for (const ChatBubble &bubble : m_bubbles)
        list.append(QVariant::fromValue(ChatMessageRef(bubble.message())));
    return list;
}

QList<qreal> PlaceholderModel::gradient()
{
    // Mask opacities: the colours' own alpha times the stop's opacity.
    const qreal secondary = SystemPalette::colorOf(SystemPalette::Role::secondaryLabel, Ui::ColorScheme::light).alphaF();
    const qreal accent = SystemPalette::colorOf(SystemPalette::Role::accent, Ui::ColorScheme::light).alphaF();
    const qreal primary = SystemPalette::colorOf(SystemPalette::Role::label, Ui::ColorScheme::light).alphaF();
    return {secondary * 0.666, accent * 0.333, secondary, accent, secondary * 0.333, primary * 0.666};
}

} // namespace mivora

#include "moc_PlaceholderModel.cpp"
