#pragma once

#include "core/Export.h"
#include "ui/MainScheduler.h"

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace mivora {

// The state behind Popup_: which item is shown, how far its content is dragged
// and when it dismisses itself. A showing starts when an item is set while
// none is shown (or when the content appears, see contentAppeared) and ends
// when the item is cleared; each showing has one dismissal timer, which clears
// the item `dismissDelay` after the content appeared, and which is cancelled
// when that showing ends or the controller is destroyed. Replacing the shown
// item by another keeps the showing and its timer.
// Drags move the content only for top and bottom alignment (centred
// horizontally): away from the edge without limit, towards it while the
// distance is below the content's height; a release past half the height
// towards the edge clears the item.
// GUI thread only.
class MIVORA_EXPORT PopupController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(bool shown READ isShown NOTIFY itemChanged)
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment NOTIFY alignmentChanged)
    Q_PROPERTY(qreal offset READ offset NOTIFY offsetChanged)
    Q_PROPERTY(QSizeF contentSize READ contentSize WRITE setContentSize NOTIFY contentSizeChanged)
    Q_PROPERTY(int dismissDelay READ dismissDelay CONSTANT)

public:
    // Milliseconds from the content's appearance to its dismissal.
    static constexpr int defaultDismissDelay = 4200;
    // A drag moves nothing until it has gone this far.
    static constexpr qreal minimumDragDistance = 10;

    explicit PopupController(QObject *parent = nullptr);
    ~PopupController() override;

    QVariant item() const { return m_item; }
    // Null or undefined means none.
    void setItem(const QVariant &item);
    bool isShown() const { return isPresent(m_item); }

    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

    qreal offset() const { return m_offset; }
    QSizeF contentSize() const { return m_contentSize; }
    void setContentSize(QSizeF size);
    int dismissDelay() const { return defaultDismissDelay; }

    // The shown content came on screen: starts the showing's timer (once per showing).
    Q_INVOKABLE void contentAppeared();
    // A drag of the content moved to `translation` (from where it began).
    Q_INVOKABLE void dragMoved(QPointF translation);
    // The drag ended (also when cancelled).
    Q_INVOKABLE void dragEnded();

    static bool isPresent(const QVariant &item);

signals:
    void itemChanged();
    void alignmentChanged();
    void offsetChanged();
    void contentSizeChanged();

private:
    enum class Edge { none, top, bottom };
    Edge dragEdge() const;
    void setOffset(qreal offset);
    void endShowing();

    QVariant m_item;
    Qt::Alignment m_alignment = Qt::AlignCenter;
    qreal m_offset = 0;
    QSizeF m_contentSize {0, 0};
    bool m_dragging = false;
    bool m_timerStarted = false;
    ScheduledAction m_dismissal;
};

} // namespace mivora
