/*
 * Pins what the error types of the program say and how they compare: status codes turned into an
 * APIError, then the titles, messages and descriptions of the network, client, token and payload
 * errors. Most tests build an error directly and compare its text with a literal, so a changed
 * wording or case name fails here. ClientError is the meeting point: it wraps another error in an
 * exception pointer and takes its text, payload and equality from what it wraps. The tests share
 * no state and need no server.
 */
#include "attachments/MIMEType.h"
#include "core/LocaleString.h"
#include "model/SocketError.h"
#include "network/APIError.h"
#include "network/ChatClientError.h"
#include "network/ClientError.h"
#include "network/ErrorPayload.h"
#include "network/NetworkError.h"
#include "network/TokenProvider.h"
#include "persistence/StorageError.h"
#include "theme/HexColor.h"
#include "json/CodingError.h"
#include "json/Decoder.h"
#include "json/Encoder.h"

#include <QSet>

using namespace mivora;

// 199 and 300 sit right outside the accepted range, so a bound moved by one is caught on either
// side. Codes without a case of their own give unknown, even next to a known one: 500 is
// serverError, while 501 and 503 are unknown.
TEST(StatusCheckTest, statusTable)
{
    for (int status : {200, 201, 204, 299})
        EXPECT_NO_THROW(validateStatusCode(status)) << status;
    // The table also holds values that are no final answer, 100 and -1: they must fail like any
    // other code, not pass for want of a matching case.
    const std::pair<int, HTTPError> failing[] = {
        {400, HTTPError::badRequest},
        {401, HTTPError::unauthorized},
        {402, HTTPError::unknown},
        {403, HTTPError::forbidden},
        {404, HTTPError::notFound},
        {500, HTTPError::serverError},
        {199, HTTPError::unknown},
        {300, HTTPError::unknown},
        {304, HTTPError::unknown},
        {405, HTTPError::unknown},
        {501, HTTPError::unknown},
        {503, HTTPError::unknown},
        {-1, HTTPError::unknown},
        {100, HTTPError::unknown},
    };
    for (const auto &[status, expected] : failing) {
        // An exception of another type is not caught here and so fails the test as well.
        try {
            validateStatusCode(status);
            // Reached when the call returns normally. Without this line a status wrongly accepted
            // would skip the catch and the test would pass without a check.
            ADD_FAILURE() << status << " passed";
        } catch (const APIError &error) {
            EXPECT_EQ(error, APIError::httpError(expected)) << status;
        }
    }
}

// Two errors are equal when both the case and its whole payload match: the same "a" under network
// and parseResponse differs, and so do the same bytes with and without a response.
TEST(APIErrorTest, equality)
{
    const URLResponse response(
        QUrl(QStringLiteral("data:,x")), QStringLiteral("text/plain"), 1, std::nullopt);
    EXPECT_EQ(APIError::invalidResponse(QByteArray("ab"), std::nullopt),
        APIError::invalidResponse(QByteArray("ab"), std::nullopt));
    EXPECT_NE(APIError::invalidResponse(QByteArray("ab"), response),
        APIError::invalidResponse(QByteArray("ab"), std::nullopt));
    // Absent data is told apart from data that is there, with the response absent on both sides.
    EXPECT_NE(APIError::invalidResponse(QByteArray("ab"), std::nullopt),
        APIError::invalidResponse(std::nullopt, std::nullopt));
    EXPECT_EQ(
        APIError::invalidResponse(std::nullopt, response), APIError::invalidResponse(std::nullopt, response));
    EXPECT_NE(APIError::network(QStringLiteral("a")), APIError::network(QStringLiteral("b")));
    EXPECT_NE(APIError::network(QStringLiteral("a")), APIError::parseResponse(QStringLiteral("a")));
    EXPECT_NE(APIError::httpError(HTTPError::forbidden), APIError::httpError(HTTPError::unknown));
    EXPECT_EQ(APIError::unknown(), APIError::unknown());
    EXPECT_NE(APIError::noData(), APIError::request());
    // The generic text, numbered by case.
    EXPECT_EQ(APIError::httpError(HTTPError::forbidden).localizedDescription(),
        QStringLiteral("The operation couldn’t be completed. (MivoraChatSDK.APIError error 2.)"));
    // Log text counts bytes, never shows them.
    EXPECT_EQ(APIError::invalidResponse(QByteArray("secret"), std::nullopt).debugDescription(),
        QStringLiteral("invalidResponse(6 bytes, nil)"));
}

// Each row gives a case, its raw value and its alert message. The raw value, which is also the
// title, begins with a space. A payload may change the message (the URL is appended, the log
// event's text replaces the default) or leave no trace in it, as with "ignored" in the last row.
TEST(NetworkErrorTest, textsOfEveryCase)
{
    const URLResponse response(
        QUrl(QStringLiteral("https://h.test/upload")), QStringLiteral("application/json"), 2, 500);
    // The event's message, "upload broke", is what the alert shows when an upload failure carries
    // an event; without one the localised upload text is shown.
    const LogEvent event(LogLevel::error, QStringLiteral("upload broke"), {}, LogMetadata("F", 1));
    const QString keyOpenFile = toString(LocaleString::isNoAppOpenThisFile);
    struct Case
    {
        NetworkError error;
        const char *title;
        QString message;
    } cases[] = {
        {NetworkError::invalidURL(), " Invalid url", keyOpenFile},
        {NetworkError::invalidURL(QStringLiteral("x://y")), " Invalid url",
            keyOpenFile + QStringLiteral("x://y")},
        {NetworkError::urlError(URLError(QNetworkReply::TimeoutError, QStringLiteral("timed out"))),
            " Url error", QStringLiteral("URL error: URLError(TimeoutError): timed out")},
        {NetworkError::requestFailed(response), " Request failed",
            toString(LocaleString::errorToSendMessage) + response.debugDescription()},
        {NetworkError::decodingError(), " Decoding error",
            toString(LocaleString::errorOccurredWhileOpeningFile)},
        {NetworkError::fileUploadFailed(), " File upload failed", toString(LocaleString::uploadError)},
        {NetworkError::fileUploadFailed(event), " File upload failed", QStringLiteral("upload broke")},
        {NetworkError::unacceptableStatusCode(404), " Unacceptable status code",
            QStringLiteral("Response status code was unacceptable: 404.")},
        {NetworkError::responceInvalid(QStringLiteral("ignored")), " Responce invalid",
            QStringLiteral("Responce cannot be converable to HTTPURLResponse ")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.error.rawValue(), QLatin1String(c.title));
        EXPECT_EQ(c.error.errorTitle(), QLatin1String(c.title));
        EXPECT_EQ(c.error.errorMessage(), c.message) << c.title;
        EXPECT_EQ(c.error.errorButtonText(), QStringLiteral("OK"));
    }
    // The table builds its expected messages with the same toString calls as the code may use, so
    // it would not notice a wrong text there. These two literals pin the strings themselves; here
    // they are the keys.
    EXPECT_EQ(keyOpenFile, QStringLiteral("mivora_chat_is_no_app_open_this_file"));
    EXPECT_EQ(toString(LocaleString::uploadError), QStringLiteral("mivora_chat_upload_error"));
    // Alert-capable through the base interface.
    const Error &asError = cases[0].error;
    // The cast goes from the base Error, as a handler that knows nothing of NetworkError would do
    // it. On a pointer a failed cast gives null instead of throwing, hence the null check.
    ASSERT_NE(dynamic_cast<const ErrorAlertConvertible *>(&asError), nullptr);
}

// Parsing takes the names without the leading space that rawValue() puts out, so the two are not
// inverse: "Invalid url" is accepted, while the " Invalid url" read back from the result is
// refused.
TEST(NetworkErrorTest, fromRawValue)
{
    const std::pair<const char *, NetworkError::Kind> accepted[] = {
        {"Invalid url", NetworkError::Kind::invalidURL},
        {"Url error", NetworkError::Kind::urlError},
        {"Request failed", NetworkError::Kind::requestFailed},
        {"Decoding error", NetworkError::Kind::decodingError},
        {"File upload failed", NetworkError::Kind::fileUploadFailed},
        {"Unacceptable status code", NetworkError::Kind::unacceptableStatusCode},
        {"Responce invalid", NetworkError::Kind::responceInvalid},
    };
    for (const auto &[text, kind] : accepted) {
        const std::optional<NetworkError> error = NetworkError::fromRawValue(QString::fromLatin1(text));
        ASSERT_TRUE(error) << text;
        EXPECT_EQ(error->kind(), kind);
        // The case's own raw value has the leading space and is refused.
        EXPECT_FALSE(NetworkError::fromRawValue(error->rawValue())) << text;
    }
    // The match is exact: a lower-case first letter, a trailing space, an empty text and a name
    // outside the list each give no error object.
    for (const char *refused : {"invalid url", "Invalid url ", "", "Unknown"})
        EXPECT_FALSE(NetworkError::fromRawValue(QString::fromLatin1(refused))) << refused;

    // A name carries no payload, so parsing fills in defaults: an error-level event whose message
    // is the name itself, no text for the URL, status code 0 and UnknownNetworkError.
    const std::optional<NetworkError> upload = NetworkError::fromRawValue(u"File upload failed");
    // Both the error and its event are checked before they are dereferenced; an assertion ends the
    // test here instead of reading an empty optional.
    ASSERT_TRUE(upload && upload->event());
    EXPECT_EQ(upload->event()->level(), LogLevel::error);
    EXPECT_EQ(upload->errorMessage(), QStringLiteral("File upload failed"));
    EXPECT_EQ(NetworkError::fromRawValue(u"Invalid url")->text(), std::nullopt);
    EXPECT_EQ(NetworkError::fromRawValue(u"Unacceptable status code")->statusCode(), 0);
    EXPECT_EQ(NetworkError::fromRawValue(u"Url error")->urlErrorValue()->code(),
        QNetworkReply::UnknownNetworkError);
}

TEST(ChatClientErrorTest, casesAndText)
{
    EXPECT_EQ(ChatClientError::failedToLoadThreads(QStringLiteral("u")).url(), QStringLiteral("u"));
    // The URL is the same on both sides, so the difference can come from the case alone.
    EXPECT_NE(ChatClientError::failedToLoadThreads(QStringLiteral("u")),
        ChatClientError::failedToLoadSessions(QStringLiteral("u")));
    EXPECT_EQ(ChatClientError::appGroupNotConfigured().localizedDescription(),
        QStringLiteral("The operation couldn’t be completed. (MivoraChatSDK.ChatClientError error 4.)"));
}

// The set is given three values, one of them twice, and keeps two. That needs equality and hash to
// agree: values that compare equal must hash alike under the same seed, or a QSet could hold
// duplicates and miss lookups.
TEST(TokenManagerErrorTest, equalityAndHashingByCase)
{
    const QSet<TokenManagerError> seen {
        TokenManagerError::notSet(), TokenManagerError::refreshNeeded(), TokenManagerError::notSet()};
    EXPECT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen.contains(TokenManagerError::refreshNeeded()));
    EXPECT_EQ(qHash(TokenManagerError::notSet(), 7), qHash(TokenManagerError::notSet(), 7));
    EXPECT_FALSE(TokenManagerError::notSet() == TokenManagerError::refreshNeeded());
}

namespace {
// Adds nothing but its own name. With the inherited constructors it shows which type name and
// which call site an error of a derived class reports.
class ThumbnailError : public ClientError
{
public:
    using ClientError::ClientError;
};
} // namespace

// A description is built from the type's name, the place of construction and, if there is a
// message, " -> " and that message. An empty message leaves the arrow out.
TEST(ClientErrorTest, descriptionAndLocation)
{
    const ClientError withMessage(QStringLiteral("x"), std::source_location::current());
    const int line = int(std::source_location::current().line()) - 1;
    ASSERT_TRUE(withMessage.location());
    EXPECT_EQ(withMessage.location()->line, line);
    const QString file = withMessage.location()->file;
    // Only the end of the path is compared, since the part before it depends on where the sources
    // were built.
    EXPECT_TRUE(file.endsWith(QLatin1String("ErrorsTest.cpp"))) << file.toStdString();
    EXPECT_EQ(
        withMessage.description(), QStringLiteral("Error ClientError in %1:%2 -> x").arg(file).arg(line));
    EXPECT_EQ(withMessage.localizedDescription(), QStringLiteral("x"));

    // The default location argument is the caller's, for derived classes too.
    const ThumbnailError derived(QString {});
    EXPECT_EQ(derived.location()->line, int(std::source_location::current().line()) - 1);
    EXPECT_TRUE(derived.description().startsWith(QLatin1String("Error ThumbnailError in ")));
    EXPECT_FALSE(derived.description().contains(QLatin1String(" -> ")));

    // A nested class is named without its outer class: "Unexpected", not
    // "ClientError::Unexpected".
    const ClientError::Unexpected unexpected(QStringLiteral("boom"));
    EXPECT_TRUE(unexpected.description().startsWith(QLatin1String("Error Unexpected in ")));

    // A description that was set replaces the whole built text, type name and location included,
    // not just the message after the arrow.
    ClientError assigned(QStringLiteral("y"));
    assigned.setDescription(QStringLiteral("kept"));
    EXPECT_EQ(assigned.description(), QStringLiteral("kept"));
}

// An error made from an exception pointer has no message of its own. Its texts come from the
// wrapped error's debug form, not from the shorter "Error #7: bad thing" that the payload gives as
// its description.
TEST(ClientErrorTest, underlyingErrorsAndEquality)
{
    const ErrorPayload payload(7, QStringLiteral("bad thing"), 400);
    const ClientError wrapped(std::make_exception_ptr(payload));
    EXPECT_EQ(wrapped.message(), std::nullopt);
    EXPECT_EQ(wrapped.errorPayload(), payload);
    EXPECT_EQ(wrapped.errorDescription(), payload.debugDescription());
    EXPECT_EQ(wrapped.localizedDescription(), payload.debugDescription());
    // The payload is found by the wrapped error's type: an APIError inside gives none.
    EXPECT_EQ(ClientError(std::make_exception_ptr(APIError::unknown())).errorPayload(), std::nullopt);

    const ClientError plain(QStringLiteral("m"));
    const ClientError elsewhere(QStringLiteral("m"), std::source_location::current());
    EXPECT_EQ(plain, elsewhere); // location is not compared
    EXPECT_NE(plain, ClientError(QStringLiteral("n")));
    // The class counts in the comparison: the same message "m" in a ClientError::Unknown is
    // another error.
    EXPECT_FALSE(plain == ClientError::Unknown(QStringLiteral("m")));
    // The payloads differ in the code alone, 8 against 7, which is enough to tell the wrappers
    // apart.
    EXPECT_NE(
        wrapped, ClientError(std::make_exception_ptr(ErrorPayload(8, QStringLiteral("bad thing"), 400))));
    const ClientError empty(QString {});
    EXPECT_EQ(empty.localizedDescription(), QString());
}

// The text of a wrapped library error is its case name, followed by the payload in brackets if the
// case has one. Strings are quoted, an absent value is written nil, and some payloads carry a
// label, as in "failedToLoadThreads(url: nil)".
TEST(ClientErrorTest, wrappedLibraryErrorsShowTheirCaseAndPayload)
{
    const URLResponse response(
        QUrl(QStringLiteral("https://h.test/upload")), QStringLiteral("application/json"), 2, 500);
    const LogEvent event(LogLevel::error, QStringLiteral("upload broke"), {}, LogMetadata("F", 1));
    // The parameter is generic so that the exception pointer is made from the concrete type. Taken
    // as a common base, the error would be sliced and its case lost.
    const auto wrapped = [](const auto &error) { return ClientError(std::make_exception_ptr(error)); };
    struct Case
    {
        ClientError error;
        QString text;
    };
    const Case cases[] = {
        {wrapped(APIError::httpError(HTTPError::forbidden)), "httpError(forbidden)"},
        {wrapped(APIError::network(QStringLiteral("refused"))), "network(errorMessage: \"refused\")"},
        {wrapped(NetworkError::invalidURL(QStringLiteral("x://y"))), "invalidURL(\"x://y\")"},
        {wrapped(NetworkError::invalidURL()), "invalidURL(nil)"},
        {wrapped(NetworkError::urlError(URLError(QNetworkReply::TimeoutError, QStringLiteral("timed out")))),
            "urlError(URLError(TimeoutError): timed out)"},
        {wrapped(NetworkError::requestFailed(response)),
            "requestFailed(responce: " + response.debugDescription() + ")"},
        {wrapped(NetworkError::decodingError()), "decodingError(nil)"},
        {wrapped(NetworkError::fileUploadFailed(event)), "fileUploadFailed(\"upload broke\")"},
        {wrapped(NetworkError::unacceptableStatusCode(404)), "unacceptableStatusCode(404)"},
        {wrapped(NetworkError::responceInvalid(QStringLiteral("r"))), "responceInvalid(string: \"r\")"},
        {wrapped(ChatClientError::failedToLoadSessions(QStringLiteral("https://h.test/sessions"))),
            "failedToLoadSessions(url: \"https://h.test/sessions\")"},
        {wrapped(ChatClientError::failedToLoadThreads(std::nullopt)), "failedToLoadThreads(url: nil)"},
        {wrapped(ChatClientError::appGroupNotConfigured()), "appGroupNotConfigured"},
        {wrapped(StorageError(StorageError::Kind::nonmutated)), "nonmutated"},
        {wrapped(StorageError::expired(60)), "expired(maxAge: 60)"},
        {wrapped(StorageError::missingFileAttributeKey(QStringLiteral("modificationDate"))),
            "missingFileAttributeKey(\"modificationDate\")"},
        {wrapped(TokenManagerError::refreshNeeded()), "refreshNeeded"},
        {wrapped(ColorError(ColorError::Kind::invalidScanHexInt64)), "invalidScanHexInt64"},
        {wrapped(TypeError::invalidMimeType(QStringLiteral("xyz"))), "invalidMimeType(\"xyz\")"},
        {wrapped(SocketError::messageNotFound(QStringLiteral("m1"))),
            SocketError::messageNotFound(QStringLiteral("m1")).description()},
    };
    // The same text must come out of four ways to ask for it, and the trace names the row that
    // failed, since the checks themselves are alike for all rows.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(c.error.errorDescription(), c.text);
        EXPECT_EQ(c.error.localizedDescription(), c.text);
        EXPECT_EQ(errorText(c.error.underlyingError()), c.text);
        EXPECT_TRUE(c.error.description().endsWith(QStringLiteral(" -> ") + c.text));
    }
    // Equality compares those forms: another case or payload is another error.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Compares each row with each row, itself included, and expects equality on the diagonal
        // alone. A row added to the table therefore needs a text that no other row has.
        for (std::size_t j = 0; j < std::size(cases); ++j)
            EXPECT_EQ(cases[i].error == cases[j].error, i == j) << i << " " << j;
    }
    EXPECT_NE(wrapped(APIError::httpError(HTTPError::forbidden)),
        wrapped(APIError::httpError(HTTPError::notFound)));
    // The two sides are separate exception objects, so equality cannot rest on the exception
    // pointers being the same.
    EXPECT_EQ(wrapped(APIError::httpError(HTTPError::forbidden)),
        wrapped(APIError::httpError(HTTPError::forbidden)));
    EXPECT_NE(wrapped(NetworkError::invalidURL(QStringLiteral("a"))),
        wrapped(NetworkError::invalidURL(QStringLiteral("b"))));
    // The localised description stays the generic one.
    EXPECT_EQ(StorageError(StorageError::Kind::nonmutated).localizedDescription(),
        QStringLiteral("The operation couldn’t be completed. (MivoraChatSDK.StorageError error 6.)"));
}

// The JSON key is "StatusCode" with a capital S, in both directions. The lower-case spelling is
// refused as a missing key, and a code given as the string "1" is not converted to a number.
TEST(ErrorPayloadTest, textsAndCoding)
{
    const ErrorPayload payload(1, QStringLiteral("m"), 400);
    EXPECT_EQ(payload.errorDescription(), QStringLiteral("Error #1: m"));
    EXPECT_EQ(payload.localizedDescription(), QStringLiteral("Error #1: m"));
    EXPECT_EQ(payload.debugDescription(),
        QStringLiteral("ErrorPayload(code: 1, message: \"m\", statusCode: 400))."));
    EXPECT_EQ(payload.failureReason(), std::nullopt);

    EXPECT_EQ(JSONDecoder().decode<ErrorPayload>(QByteArray(R"({"code":1,"message":"m","StatusCode":400})")),
        payload);
    EXPECT_THROW(
        JSONDecoder().decode<ErrorPayload>(QByteArray(R"({"code":1,"message":"m","statusCode":400})")),
        DecodingError);
    EXPECT_THROW(
        JSONDecoder().decode<ErrorPayload>(QByteArray(R"({"code":"1","message":"m","StatusCode":400})")),
        DecodingError);
    // Compared as bytes, so the order of the keys and the absence of spaces are fixed too.
    EXPECT_EQ(JSONEncoder().encode(payload), QByteArray(R"({"code":1,"message":"m","StatusCode":400})"));
}
