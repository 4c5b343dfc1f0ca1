// Pointer input for the Qt Quick tests beyond what TestCase sends: a stylus,
// timed clicks, and a host's application-wide event filter.
#include "QmlTesting.h"

#include <QCoreApplication>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTabletEvent>
#include <QTest>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

class PointerTesting : public QObject
{
    Q_OBJECT

public:
    // A pen's tip pressed and lifted at (x, y) of `item`, as tablet events.
    Q_INVOKABLE bool stylusClick(QQuickItem *item, qreal x, qreal y) const
    {
        QQuickWindow *window = item ? item->window() : nullptr;
        if (!window)
            return false;
        const QPointF at = item->mapToScene(QPointF(x, y));
        const QPointF global = window->mapToGlobal(at);
        QTabletEvent press(QEvent::TabletPress, stylus(), at, global, 1, 0, 0, 0, 0, 0, Qt::NoModifier,
            Qt::LeftButton, Qt::LeftButton);
        QCoreApplication::sendEvent(window, &press);
        QTabletEvent release(QEvent::TabletRelease, stylus(), at, global, 0, 0, 0, 0, 0, 0, Qt::NoModifier,
            Qt::LeftButton, Qt::NoButton);
        QCoreApplication::sendEvent(window, &release);
        return true;
    }

    // The median time, in milliseconds of the GUI thread's processor time, of
    // `clicks` clicks (press and release of the left button, through the
    // window system's path) at (x, y) of `item`. Processor time, not the
    // clock's: a busy machine holds the thread up, which the clock counts.
    Q_INVOKABLE double clickMilliseconds(QQuickItem *item, qreal x, qreal y, int clicks) const
    {
        QQuickWindow *window = item ? item->window() : nullptr;
        if (!window || clicks <= 0)
            return -1;
        const QPoint at = item->mapToScene(QPointF(x, y)).toPoint();
        std::vector<double> times;
        for (int i = 0; i < clicks; ++i) {
            const double start = threadMilliseconds();
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
            times.push_back(threadMilliseconds() - start);
        }
        std::nth_element(times.begin(), times.begin() + clicks / 2, times.end());
        return times[std::size_t(clicks / 2)];
    }

    // Counts the presses that reach a window, as a host's own application-wide
    // event filter sees them, until stopCountingPresses() (which gives the count).
    Q_INVOKABLE void startCountingPresses()
    {
        m_presses = 0;
        QCoreApplication::instance()->installEventFilter(this);
    }
    Q_INVOKABLE int stopCountingPresses()
    {
        QCoreApplication::instance()->removeEventFilter(this);
        return m_presses;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched->isWindowType()
            && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::TouchBegin
                || event->type() == QEvent::TabletPress))
            ++m_presses;
        return false;
    }

private:
    static double threadMilliseconds()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }

    static const QPointingDevice *stylus()
    {
        static const QPointingDevice *const device = new QPointingDevice(QStringLiteral("test stylus"), 4242,
            QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
            QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 2, QString(),
            QPointingDeviceUniqueId::fromNumericId(4242), QCoreApplication::instance());
        return device;
    }

    int m_presses = 0;
};

} // namespace

void registerPointerTesting(QObject *owner)
{
    registerOwned<PointerTesting>("PointerTesting", owner);
}

#include "PointerTesting.moc"
