/*
 * Decodes JSON texts into the connection messages, encodes them back, and compares the description
 * of each listed SocketError with its exact wording. The two messages treat a member of the wrong
 * JSON kind differently: SetupMessage drops it and reads on, while InfoMessage fails the whole
 * decoding.
 */
#include "model/ConnectionMessages.h"
#include "model/SocketError.h"

#include "ModelTestSupport.h"

using namespace mivora;
using namespace modeltest;

TEST(SetupMessage, readsAnyObjectDroppingWrongKinds)
{
    const SetupMessage setup
        = decode<SetupMessage>(R"({"msgCount":"3","newMsgsCount":2,"userHash":5,"userName":"Ann"})");
    // The text "3" is not converted to a number, so msgCount stays unset, and the number 5 does
    // not become a text for userHash. Neither stops the members beside them from being read.
    EXPECT_FALSE(setup.msgCount);
    EXPECT_EQ(setup.newMsgsCount, 2);
    EXPECT_FALSE(setup.userHash);
    EXPECT_EQ(setup.userName, QStringLiteral("Ann"));
    // Unset members are left out, not written as null. The comparison is by text, so the member
    // order counts too.
    EXPECT_EQ(encode(setup), R"({"newMsgsCount":2,"userName":"Ann"})");
    decodingError<SetupMessage>("[]");
}

TEST(InfoMessage, readsTextsOrNullAndFailsOnOtherKinds)
{
    const InfoMessage empty = decode<InfoMessage>("{}");
    EXPECT_FALSE(empty.stage || empty.status || empty.sessionId);
    const InfoMessage info = decode<InfoMessage>(R"({"stage":"s","status":null,"sessionId":"x"})");
    EXPECT_EQ(info.stage, QStringLiteral("s"));
    // An explicit null reads like a missing member, which is why status is gone from the encoded
    // text below.
    EXPECT_FALSE(info.status);
    EXPECT_EQ(encode(info), R"({"stage":"s","sessionId":"x"})");
    EXPECT_EQ(decodingError<InfoMessage>(R"({"sessionId":5})").kind(), DecodingError::Kind::typeMismatch);
}

TEST(SocketError, describesEachCase)
{
    // An absent detail is spelled nil, as in "Not Found: nil", while the kinds built straight from
    // Kind have fixed texts.
    const std::pair<SocketError, const char *> rows[] = {
        {SocketError::invalidResponse(QStringLiteral("v")), "Invalid Response: v"},
        {SocketError::socketError(QStringLiteral("m")), "Socket Error: m"},
        {SocketError::invalidValue(QStringLiteral("TypedContent")), "Invalid Value: TypedContent"},
        {SocketError::notFound(QStringLiteral("d")), "Not Found: d"},
        {SocketError::notFound(std::nullopt), "Not Found: nil"},
        {SocketError::typeMismatch(std::nullopt), "Type Mismatch: nil"},
        {SocketError::failedToPersist(QStringLiteral("d")), "Failed To Persist: d"},
        {SocketError::failedToDelete(std::nullopt), "Failed To Delete: nil"},
        {SocketError::alreadySended(QStringLiteral("hi")), "Already Sended: hi"},
        {SocketError::messageNotFound(QStringLiteral("abc")), "Message with ID: abc not found"},
        {SocketError::unableToModify(QStringLiteral("r")), "Unable to modify r"},
        {SocketError::unableToDelete(QStringLiteral("r")), "Unable to delete r"},
        {SocketError::invalidQuery(QString()), "Provided Socket Query is invalid: "},
        {SocketError(SocketError::Kind::noResponse), "No Response"},
        {SocketError(SocketError::Kind::notConnected), "Not Connected"},
        {SocketError(SocketError::Kind::invalidKey), "Invalid Key"},
    };
    for (const auto &[error, text] : rows)
        EXPECT_EQ(error.description(), QString::fromUtf8(text));
}
