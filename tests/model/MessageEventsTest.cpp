/*
 * Checks how MessageAccepted is read, written and built. The reading tests pass JSON text through
 * the support helpers, which hand back either the value or the DecodingError. The log is watched
 * as well, since one kind of failure leaves an entry there and the other does not.
 */
#include "core/Iso8601.h"
#include "model/MessageAccepted.h"

#include "ModelTestSupport.h"

using namespace mivora;
using namespace modeltest;
using Kind = SEvent::Case;

TEST(MessageAccepted, readsMidAndTimeUnderAnyKind)
{
    const MessageAccepted accepted
        = decode<MessageAccepted>(R"({"type":"message-accepted","mid":"m1","time":"12:00"})");
    EXPECT_EQ(accepted.mid, QStringLiteral("m1"));
    EXPECT_EQ(accepted.time, QStringLiteral("12:00"));
    EXPECT_EQ(accepted.id, QStringLiteral("m1"));
    EXPECT_EQ(accepted.type.kind(), Kind::messageAccepted);
    // A time that is not text reads as absent instead of failing the whole event.
    EXPECT_FALSE(decode<MessageAccepted>(R"({"type":"message-accepted","mid":"m1","time":5})").time);
    EXPECT_EQ(decode<MessageAccepted>(R"({"type":"read","mid":"m1"})").type.kind(), Kind::read);
    // Written as the base only.
    EXPECT_EQ(encode(accepted), R"({"type":"message-accepted","id":"m1"})");
}

TEST(MessageAccepted, aMissingTypeIsLoggedAMissingMidIsNot)
{
    {
        GlobalLog log;
        const DecodingError error = decodingError<MessageAccepted>(R"({"mid":"m1"})");
        EXPECT_EQ(error.kind(), DecodingError::Kind::valueNotFound);
        EXPECT_EQ(error.debugDescription(), QStringLiteral("not message-accepted type"));
        EXPECT_EQ(pathText(error.codingPath()), QStringLiteral("type"));
        const QList<LogEvent> events = log.events();
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events.front().message(), QStringLiteral("not message-accepted type"));
        EXPECT_EQ(events.front().level(), LogLevel::error);
    }
    // Recording starts at construction, so this second log leaves out the error provoked in the
    // block above.
    GlobalLog log;
    EXPECT_EQ(decodingError<MessageAccepted>(R"({"type":"message-accepted"})").kind(),
        DecodingError::Kind::keyNotFound);
    EXPECT_TRUE(log.events().isEmpty());
}

TEST(MessageAccepted, builtWithItsDefaults)
{
    const MessageAccepted fresh;
    EXPECT_EQ(fresh.mid, QString());
    EXPECT_EQ(fresh.id, QString());
    ASSERT_TRUE(fresh.time);
    EXPECT_TRUE(Iso8601::fromString(*fresh.time));
    // The constructor sets the kind to messageAccepted whatever is passed, while decoding keeps
    // the kind it reads, as with read above.
    EXPECT_EQ(MessageAccepted(QStringLiteral("m"), QStringLiteral("t"), Kind::read).type.kind(),
        Kind::messageAccepted);
}
