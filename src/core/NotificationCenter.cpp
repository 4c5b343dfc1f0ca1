/*
 * Delivers named notifications through a single Qt signal. post emits it with the name, and each
 * observer's connection compares that name with its own before calling the observer.
 */
#include "core/NotificationCenter.h"

#include <QCoreApplication>

namespace mivora {

QString notifications::userAction()
{
    return QStringLiteral("Action");
}

QString notifications::postRate()
{
    return QStringLiteral("PostRate");
}

QString notifications::didPostRate()
{
    return QStringLiteral("didPostRate");
}

NotificationCenter::NotificationCenter(QObject *parent)
    : QObject(parent)
{ }

NotificationCenter &NotificationCenter::default_()
{
    // Created once, even when threads race, and never deleted. The thread that asks first may not
    // be the application's, hence the move.
    static NotificationCenter *center = [] {
        auto *made = new NotificationCenter;
        if (QCoreApplication *app = QCoreApplication::instance(); app && made->thread() != app->thread())
            made->moveToThread(app->thread());
        return made;
    }();
    return *center;
}

void NotificationCenter::post(const QString &name, const QVariant &object, const QVariantMap &userInfo)
{
    Q_EMIT posted(name, object, userInfo);
}

QMetaObject::Connection NotificationCenter::addObserver(const QString &name, const QObject *context,
    std::function<void(const QVariant &object, const QVariantMap &userInfo)> observer)
{
    // The context decides the thread and ends the connection when destroyed. Notifications of
    // other names also reach the lambda, on that thread, and are dropped there.
    return connect(this, &NotificationCenter::posted, context,
        [name, observer = std::move(observer)](
            const QString &posted, const QVariant &object, const QVariantMap &userInfo) {
            if (posted == name)
                observer(object, userInfo);
        });
}

} // namespace mivora

#include "moc_NotificationCenter.cpp"
