/*
 * Checks how the shared notification center delivers named postings: an observer gets those of its
 * own name, in posting order, on the thread of its context object. Postings from a worker wait in
 * that thread's event loop and arrive while the test waits; one made on the observer's own thread
 * arrives inside the call.
 */
#include "core/NotificationCenter.h"

#include "support/Wait.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using namespace mivora;

TEST(NotificationCenterTest, ObserversGetTheirNamesOnTheirThreadInPostingOrder)
{
    NotificationCenter &center = NotificationCenter::default_();
    EXPECT_EQ(center.thread(), QCoreApplication::instance()->thread());

    QObject context;
    QList<int> received;
    QList<QThread *> threads;
    const QMetaObject::Connection connection = center.addObserver(
        QStringLiteral("counted"), &context, [&](const QVariant &object, const QVariantMap &userInfo) {
            received.append(object.toInt());
            threads.append(QThread::currentThread());
            EXPECT_EQ(userInfo.value(QStringLiteral("k")).toString(), QStringLiteral("v"));
        });
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i) {
            // A posting under another name that got through would upset both the count and the
            // order.
            center.post(QStringLiteral("other"), i);
            center.post(QStringLiteral("counted"), i, {{QStringLiteral("k"), QStringLiteral("v")}});
        }
    });
    worker.join();
    ASSERT_TRUE(test::waitUntil([&] { return received.size() == 50; }));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(received[i], i);
    EXPECT_EQ(threads.count(QCoreApplication::instance()->thread()), 50);

    // A posting on the observer's own thread arrives at once.
    center.post(QStringLiteral("counted"), 50, {{QStringLiteral("k"), QStringLiteral("v")}});
    // Read without a wait: 50 queued postings and this direct one make 51.
    EXPECT_EQ(received.size(), 51);
    // The context is still alive, so the connection alone has to end the observing.
    QObject::disconnect(connection);
    center.post(QStringLiteral("counted"), 51);
    EXPECT_EQ(received.size(), 51);
}

TEST(NotificationCenterTest, RatingFlowNames)
{
    EXPECT_EQ(notifications::userAction(), QStringLiteral("Action"));
    EXPECT_EQ(notifications::postRate(), QStringLiteral("PostRate"));
    EXPECT_EQ(notifications::didPostRate(), QStringLiteral("didPostRate"));
}
