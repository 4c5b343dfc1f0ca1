/*
 * Checks how a Session is read from a stored record, which keys it cannot do without, and what it
 * falls back to for the others. The tests start from one complete record and change single keys,
 * so a result can be traced to the key that was changed. Round trips then compare the decoded copy
 * with the first value, by equality and in places by hash. The last test covers theme icons and
 * the sample sessions, which need no JSON.
 */
#include "model/Session.h"

#include "ModelTestSupport.h"

using namespace mivora;
using namespace modeltest;

namespace {

// A session record with its keys replaced (null removes one).
std::string record(std::initializer_list<std::pair<const char *, const char *>> changes)
{
    // The replacement values are JSON text themselves: "5" puts in the number 5, and a string
    // needs its own inner quotes, as in R"("true")". Malformed text makes bj::parse throw before
    // any Session is read.
    bj::object object
        = bj::parse(R"({"active":true,"message":{"_id":"e1","sessionId":"s1","msg":{"mid":"m1","text":"Hi"}},
        "originators":[{"service":"agent","name":"Ann"}],"threadId":"t1",
        "theme":{"icon":"person","header":"Support","description":"Ask us","threadId":"t1"}})")
              .as_object();
    for (const auto &[key, value] : changes) {
        if (value)
            object[key] = bj::parse(value);
        else
            object.erase(key);
    }
    return bj::serialize(object);
}

} // namespace

TEST(Session, readsARecordAndWritesEveryKey)
{
    const auto session = decode<Session>(record({}).c_str());
    EXPECT_TRUE(session.active);
    EXPECT_EQ(session.message.msg.text, QStringLiteral("Hi"));
    EXPECT_EQ(session.originators.size(), 1);
    EXPECT_EQ(session.theme.header, QStringLiteral("Support"));
    EXPECT_EQ(session.id(), QStringLiteral("s1")) << "the envelope's session id before threadId";

    const bj::object written = bj::parse(encode(session)).as_object();
    for (const char *key : {"active", "message", "originators", "theme", "threadId"})
        EXPECT_TRUE(written.contains(key)) << key;
    // All four theme keys are written: icon, header, description and threadId.
    EXPECT_EQ(written.at("theme").as_object().size(), 4u);
    EXPECT_EQ(decode<Session>(encode(session).c_str()), session);
    EXPECT_EQ(qHash(decode<Session>(encode(session).c_str())), qHash(session));
}

TEST(Session, keepsItsMessagesTimeAndSideWhenWrittenAndReadBack)
{
    // A stored list read back must keep each session's time (its order and the
    // time its row shows) and the envelope's side, which the body here does not name.
    const auto session = decode<Session>(
        record({{"message", R"({"_id":"e1","sessionId":"s1","type":"outbound","time":"2024-05-01T10:00:00.250Z",
            "msg":{"mid":"m1","text":"Hi"}})"}})
            .c_str());
    const Session back = decode<Session>(encode(session).c_str());
    EXPECT_EQ(back.message.time, QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0, 250), Qt::UTC));
    EXPECT_EQ(back.message.type, MsgBound::outbound);
    EXPECT_EQ(back, session);
}

TEST(Session, failsOnItsRequiredKeysAndFallsBackForTheRest)
{
    // The arrays behind these initializer_lists live as long as rows, because rows is
    // brace-initialised in place. A Row copied out of it must not be used after rows is gone.
    struct Row
    {
        std::initializer_list<std::pair<const char *, const char *>> changes;
        bool reads;
    };
    // The keys active, message and originators are required, and one originator with an unknown
    // service fails the whole session. An empty originators list is accepted, as are a threadId of
    // another kind and a missing theme.
    const Row rows[] = {
        {{{"active", R"("true")"}}, false},
        {{{"active", nullptr}}, false},
        {{{"originators", nullptr}}, false},
        {{{"originators", "null"}}, false},
        {{{"originators", "[{\"service\":\"operator\"}]"}}, false},
        {{{"message", nullptr}}, false},
        {{{"originators", "[]"}}, true},
        {{{"threadId", "5"}}, true},
        {{{"theme", nullptr}}, true},
    };
    for (const Row &row : rows) {
        const std::string json = record(row.changes);
        if (row.reads) {
            EXPECT_NO_THROW(decode<Session>(json.c_str())) << json;
        } else {
            EXPECT_THROW(decode<Session>(json.c_str()), DecodingError) << json;
        }
    }

    // A numeric threadId reads as an empty string, and that empty string is also what the default
    // theme receives.
    const auto numberThread = decode<Session>(record({{"threadId", "5"}, {"theme", nullptr}}).c_str());
    EXPECT_EQ(numberThread.threadId, QString());
    EXPECT_EQ(numberThread.theme, Session::Theme::defaultTheme(QString()));

    // A theme missing any key, its threadId included, gives the default with the session's.
    const auto partial = decode<Session>(
        record({{"theme", R"({"icon":"person","header":"Support","description":"Ask us"})"}}).c_str());
    EXPECT_EQ(partial.theme.header, QStringLiteral("База"));
    EXPECT_EQ(partial.theme.threadId, QStringLiteral("t1"));
    EXPECT_EQ(partial.theme.icon, QStringLiteral("bubble.left.and.text.bubble.right.fill"));

    // With no sessionId in the envelope, id() falls back to the threadId of the record, here t1.
    const auto noSessionId = decode<Session>(record({{"message", R"({"msg":{"mid":"m"}})"}}).c_str());
    EXPECT_EQ(noSessionId.id(), QStringLiteral("t1"));

    // Order of originators matters.
    const auto two = decode<Session>(record({{"originators", R"([{"name":"A"},{"name":"B"}])"}}).c_str());
    const auto swapped = decode<Session>(record({{"originators", R"([{"name":"B"},{"name":"A"}])"}}).c_str());
    EXPECT_NE(two, swapped);
}

TEST(Session, themeSymbolAndSamples)
{
    Session::Theme theme = Session::Theme::defaultTheme(QString());
    // An empty icon still yields a symbol, so callers of symbol() need no check of their own.
    theme.icon = QString();
    EXPECT_EQ(theme.symbol(), SFSymbol(SFSymbol::bubbleLeftAndBubbleRightFill));
    // The icon text lacks its last letter, yet the symbol comes out with the complete name.
    theme.icon = QStringLiteral("bubble.left.and.bubble.right.fil");
    EXPECT_EQ(theme.symbol().rawValue(), QStringLiteral("bubble.left.and.bubble.right.fill"));

    // The count depends on the number passed: 65 gives no samples, 200 gives three and 844 gives
    // twelve.
    EXPECT_EQ(Session::samples(844).size(), 12);
    EXPECT_TRUE(Session::samples(65).isEmpty());
    const QList<Session> samples = Session::samples(200);
    ASSERT_EQ(samples.size(), 3);
    // The samples of one call repeat the same value, so their ids are not unique within the list.
    EXPECT_EQ(samples.first(), samples.last());
    EXPECT_EQ(samples.first().id(), Session::samples(100).first().id()) << "one sample per process";
    EXPECT_FALSE(samples.first().message.sessionId);
}
