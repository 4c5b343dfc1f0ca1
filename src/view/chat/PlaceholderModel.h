#pragma once

#include "core/Export.h"
#include "view/chat/bubble/ChatBubble.h"

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace mivora {

// The chat's loading skeleton (PlaceholderView.qml): seventeen mock bubbles,
// mid "mock1"..."mock17" (the number in the locale's integer form), each a text
// of k "❣" with k drawn uniformly from 13...44 and a side drawn 50/50 inbound or
// outbound; and the shimmer it sweeps with. Made once per process on first use
// (safe against concurrent first uses), so every chat screen shows the same
// skeleton; it never changes. In QML the singleton PlaceholderModel.
class MIVORA_EXPORT PlaceholderModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The bubbles' messages (chatMessage), in order.
    Q_PROPERTY(QVariantList messages READ messages CONSTANT)
    // The shimmer's mask opacities, evenly spaced: secondary at 0.666, accent at
    // 0.333, secondary, accent, secondary at 0.333, primary at 0.666.
    Q_PROPERTY(QList<qreal> gradient READ gradient CONSTANT)
    Q_PROPERTY(qreal bandSize READ bandSize CONSTANT)
    Q_PROPERTY(qreal saturation READ saturation CONSTANT)

public:
    static constexpr int count = 17;
    static constexpr int shortest = 13;
    static constexpr int longest = 44;

    // The one skeleton, living on the application's thread. Any thread.
    static PlaceholderModel &shared();
    static PlaceholderModel *create(QQmlEngine *, QJSEngine *) { return &shared(); }

    const QList<ChatBubble> &bubbles() const { return m_bubbles; }
    QVariantList messages() const;
    static QList<qreal> gradient();
    static qreal bandSize() { return 0.33; }
    static qreal saturation() { return 1.3; }

private:
    PlaceholderModel();

    QList<ChatBubble> m_bubbles;
};

} // namespace mivora
