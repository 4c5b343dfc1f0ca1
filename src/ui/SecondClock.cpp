#include "ui/SecondClock.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QTimer>

namespace mivora {

SecondClock *SecondClock::instance()
{
    // One clock for the process; QML must never delete it.
    static SecondClock *const clock = [] {
        auto *made = new SecondClock;
        QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
        return made;
    }();
    return clock;
}

SecondClock::SecondClock()
    : m_now(QDateTime::currentDateTime())
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &SecondClock::tick);
    m_timer->start(1000 - int(m_now.time().msec()));
}

void SecondClock::tick()
{
    m_now = QDateTime::currentDateTime();
    // Next tick on the next whole second.
    m_timer->start(1000 - int(m_now.time().msec()));
    Q_EMIT nowChanged();
}

} // namespace mivora

#include "moc_SecondClock.cpp"
