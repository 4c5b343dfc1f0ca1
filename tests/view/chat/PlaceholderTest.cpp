// The loading skeleton: seventeen mock bubbles in order, lengths and sides in
// range, one skeleton for the whole process.
#include "view/chat/PlaceholderModel.h"
#include "view/chat/bubble/BubbleModels.h"

#include <gtest/gtest.h>

#include <QtConcurrent/QtConcurrentRun>


using namespace mivora;

TEST(Placeholder, seventeenMockBubblesInOrder)
{
    const QList<ChatBubble> &bubbles = PlaceholderModel::shared().bubbles();
    ASSERT_EQ(bubbles.size(), 17);
    for (int n = 1; n <= 17; ++n) {
        const ChatMessage &message = *bubbles[n - 1].message();
        EXPECT_EQ(message.mid, QStringLiteral("mock%1").arg(n));
        const QString text = message.text.value_or(QString());
        EXPECT_GE(text.size(), 13) << n;
        EXPECT_LE(text.size(), 44) << n;
        // The text is one character, U+2763, repeated to its own length, so only the length
        // differs between bubbles.
        EXPECT_EQ(text, QString(text.size(), QChar(0x2763))) << n;
        EXPECT_TRUE(message.type == MsgBound::inbound || message.type == MsgBound::outbound) << n;
        EXPECT_FALSE(message.status.has_value());
    }
    EXPECT_EQ(PlaceholderModel::shared().messages().size(), 17);
}

TEST(Placeholder, oneSkeletonPerProcessAlsoFromManyThreads)
{
    // Pool threads ask for the skeleton at the same time and must all be given the same object.
    // result() waits for each of them.
    QList<QFuture<PlaceholderModel *>> reads;
    for (int i = 0; i < 8; ++i)
        reads.append(QtConcurrent::run([] { return &PlaceholderModel::shared(); }));
    for (QFuture<PlaceholderModel *> &read : reads)
        EXPECT_EQ(read.result(), &PlaceholderModel::shared());
    // Whichever thread asked first, the object has to belong to the application's thread, where
    // its signals and its use by the view take place.
    EXPECT_EQ(PlaceholderModel::shared().thread(), QCoreApplication::instance()->thread());
    // The same messages at every read: a second chat screen shows the same skeleton.
    const QVariantList first = PlaceholderModel::shared().messages();
    const QVariantList second = PlaceholderModel::shared().messages();
    // Compares the pointers, not the texts: equal copies would fail.
    for (int i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i].value<ChatMessageRef>().get(), second[i].value<ChatMessageRef>().get());
}

TEST(Placeholder, shimmerMask)
{
    const QList<qreal> gradient = PlaceholderModel::gradient();
    // The products are about 0.3996 and 0.1998. The tolerance of 0.01 lets rounded stops such as
    // 0.4 and 0.2 pass as well.
    const QList<qreal> expected {0.6 * 0.666, 0.333, 0.6, 1.0, 0.6 * 0.333, 0.666};
    ASSERT_EQ(gradient.size(), expected.size());
    for (int i = 0; i < gradient.size(); ++i)
        EXPECT_NEAR(gradient[i], expected[i], 0.01) << i;
    EXPECT_DOUBLE_EQ(PlaceholderModel::bandSize(), 0.33);
    EXPECT_DOUBLE_EQ(PlaceholderModel::saturation(), 1.3);
}
