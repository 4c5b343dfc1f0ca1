/*
 * Tests how JSON texts become a message direction or a delivery status, and how both are written
 * back. Both readers accept a part of a case name and take the first case that contains it. They
 * differ when nothing matches: MsgBound fails with dataCorrupted, whereas MessageStatus falls back
 * to sent.
 */
#include "model/MessageStatus.h"
#include "model/MsgBound.h"

#include "ModelTestSupport.h"

using namespace mivora;
using namespace modeltest;
using Status = MessageStatus::Case;

TEST(MsgBound, readsTheCaseATextNames)
{
    // Letter case is ignored here. The text "bound" fits inbound and outbound, and "n" fits all
    // three names, so these rows pin the order: inbound is tried first.
    const std::pair<const char *, MsgBound> rows[] = {
        {"\"inbound\"", MsgBound::inbound},
        {"\"Outbound\"", MsgBound::outbound},
        {"\"OUTBOUND\"", MsgBound::outbound},
        {"\"out\"", MsgBound::outbound},
        {"\"in\"", MsgBound::inbound},
        {"\"bound\"", MsgBound::inbound},
        {"\"n\"", MsgBound::inbound},
        {"\"gen\"", MsgBound::general},
    };
    for (const auto &[json, bound] : rows)
        EXPECT_EQ(decode<MsgBound>(json), bound) << json;
    EXPECT_EQ(encode(MsgBound::general), "\"general\"");
}

TEST(MsgBound, aTextNamingNoDirectionIsDataCorrupted)
{
    const std::pair<const char *, const char *> rows[]
        = {{"\"x\"", "Invalid type: x"}, {"\"\"", "Invalid type: "}};
    for (const auto &[json, description] : rows) {
        const DecodingError error = decodingError<MsgBound>(json);
        EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
        EXPECT_EQ(error.debugDescription(), QString::fromUtf8(description));
        // The path is empty because the value stands alone, outside any object or array.
        EXPECT_TRUE(error.codingPath().isEmpty());
    }
    EXPECT_EQ(decodingError<MsgBound>("1").kind(), DecodingError::Kind::typeMismatch);
}

TEST(MessageStatus, anyTextReadsAndNamesNoCaseAsSent)
{
    // The letter "e" occurs in sending, sent and read, and sending comes first in allCases, so it
    // wins. The text "error" is no part of those three names and therefore ends as sent.
    const std::pair<const char *, Status> rows[] = {
        {"SENT", Status::sent},
        {"send", Status::sending},
        {"e", Status::sending},
        {"ead", Status::read},
        {"read", Status::read},
        {"error", Status::sent},
        {"delivered", Status::sent},
        {"", Status::sent},
    };
    for (const auto &[text, status] : rows)
        EXPECT_EQ(MessageStatus::fromRawValue(QString::fromUtf8(text)).kind(), status) << text;
    EXPECT_EQ(decode<MessageStatus>("\"read\"").kind(), Status::read);
    EXPECT_EQ(decodingError<MessageStatus>("1").kind(), DecodingError::Kind::typeMismatch);
    EXPECT_EQ(
        MessageStatus::allCases(), (QList<MessageStatus> {Status::sending, Status::sent, Status::read}));
}

TEST(MessageStatus, errorsCompareByRawValueAndLoseTheirEventInJSON)
{
    const MessageStatus a = MessageStatus::error(LogEvent(LogLevel::error, QStringLiteral("a"), {}, {}));
    const MessageStatus b = MessageStatus::error(LogEvent(LogLevel::error, QStringLiteral("b"), {}, {}));
    // The two events carry different messages, but equality and hash look only at the raw value,
    // so a QHash or QSet would treat both statuses as one key.
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, MessageStatus(Status::sent));
    EXPECT_EQ(a.errorEvent()->message(), QStringLiteral("a"));

    EXPECT_EQ(encode(a), "\"error\"");
    // The written text holds no LogEvent, and reading it finds no case of that name, so the round
    // trip ends as sent. The temporary string from encode lives until the statement ends, which
    // keeps c_str() valid.
    EXPECT_EQ(decode<MessageStatus>(encode(a).c_str()), MessageStatus(Status::sent));
}
