// The linker endpoints without a server: URL assembly and the strict records.
#include "network/BaseURL.h"
#include "network/LinkerAPI.h"
#include "network/LinkerService.h"
#include "network/NetworkTestSupport.h"
#include "network/SessionAPI.h"
#include "network/TranscriptRecords.h"
#include "support/TaskOutcome.h"
#include "json/CodingError.h"

#include <boost/json.hpp>

#include <gtest/gtest.h>

using namespace mivora;
using namespace mivora::test;
using networktest::FakeNetworkClient;
using networktest::LogCapture;

namespace {

// The trailing slash matters: the expected URLs below are made by appending a relative path to
// this string, so "threads/K" follows the port and slash directly.
const QUrl base(QStringLiteral("https://chat.example.com:8443/"));

QString urlOf(const LinkerAPI &api)
{
    const std::optional<QUrl> url = api.url(base);
    // Full encoding keeps every percent escape in the text. The default form of toString would
    // show %20 as a space, and the escaping cases could no longer be told apart.
    return url ? url->toString(QUrl::FullyEncoded) : QStringLiteral("<none>");
}

// Compares as a JSON value and not as bytes, because two objects are equal whatever the order of
// their keys.
boost::json::value encoded(const auto &record)
{
    return JSONEncoder().encodeToValue(record);
}

// Only the id is set; the other fields keep their defaults, which makes this the expected result
// when a decoded answer carries nothing else of use.
ProfileResponse generated(QString id)
{
    ProfileResponse response;
    response.generatedUserId = std::move(id);
    return response;
}

// Gives the kind of the decoding error, or nullopt when the JSON decodes, so an input that is
// wrongly accepted fails the comparison. An exception of another type is not caught here and fails
// the test itself.
template<class T> std::optional<DecodingError::Kind> failureOf(const char *json)
{
    try {
        JSONDecoder().decode<T>(QByteArray(json));
    } catch (const DecodingError &e) {
        return e.kind();
    }
    return std::nullopt;
}

} // namespace

// Status, profile and invite put none of their parameters in the URL, while the other cases spread
// theirs over path and query. Path and query escape differently: the settings key "k/%2F" becomes
// k%2F%252F as a segment but k/%252F as a query value, since a slash may stand in a query while a
// literal percent sign must become %25 in both.
TEST(LinkerAPITest, urlsOfEveryCase)
{
    const QString b = base.toString();
    const struct
    {
        // The thread key ".." has no URL because, as a whole segment, it would mean the parent
        // directory. In "a b/.." the slash is escaped, so the segment is a%20b%2F.. and stays an
        // ordinary name.
        LinkerAPI api;
        QString url;
    } cases[] = {
        {LinkerAPI::settings({"K", "chat.corner"}), b + "widget/v3/settings/K?clientKey=K&type=chat.corner"},
        {LinkerAPI::threads({"K", "public"}), b + "threads/K?algorithm=public"},
        {LinkerAPI::sessions({"K", "U", "A"}), b + "sessions/U?ownerId=K&algorithm=A"},
        {LinkerAPI::welcome({"U", "C"}), b + "widget/chat/welcome?userId=U&companyId=C"},
        {LinkerAPI::status({"U", "ru", std::nullopt, std::nullopt}), b + "linking/status"},
        {LinkerAPI::profile({"U", "ru", "T", "A"}), b + "user/get"},
        {LinkerAPI::invite({"W", "o", "U", "m", QLocale(QStringLiteral("ru_RU")), "T", {}}),
            b + "linking/invite"},
        // Outside text: a path parameter stays one segment, a query value one item.
        {LinkerAPI::sessions({"k&ownerId=x", "a/b?c#d", "x+y z"}),
            b + "sessions/a%2Fb%3Fc%23d?ownerId=k%26ownerId%3Dx&algorithm=x%2By%20z"},
        {LinkerAPI::threads({"a b/..", "p=1&q"}), b + "threads/a%20b%2F..?algorithm=p%3D1%26q"},
        {LinkerAPI::settings({"k/%2F", "t#"}),
            b + "widget/v3/settings/k%2F%252F?clientKey=k/%252F&type=t%23"},
        {LinkerAPI::welcome({"u&companyId=evil", "c"}),
            b + "widget/chat/welcome?userId=u%26companyId%3Devil&companyId=c"},
        {LinkerAPI::sessions({"K", "", "A"}), b + "sessions/?ownerId=K&algorithm=A"},
        // A path parameter that no URL can carry as one segment.
        {LinkerAPI::threads({"..", "public"}), "<none>"},
    };
    // Both sides are turned into std::string so that a failure prints readable text.
    for (const auto &c : cases)
        EXPECT_EQ(urlOf(c.api).toStdString(), c.url.toStdString());

    // Without an explicit base: the service host's REST base.
    EXPECT_EQ(LinkerAPI::threads({"K", "public"}).absoluteString(),
        BaseURL::default_().restAPIBaseURL().toString() + "threads/K?algorithm=public");
}

// An absent optional leaves its key out, while an empty string is still written: the two
// ProfileBody cases differ only in that. A locale inside an invite is written as an object with an
// identifier, unlike the plain language string of a profile.
TEST(LinkerRecordsTest, encodeWithExactlyTheirKeys)
{
    const struct
    {
        boost::json::value value;
        const char *json;
    } cases[] = {
        {encoded(ProfileBody {"u", "ru", std::nullopt, std::nullopt}), R"({"userId":"u","language":"ru"})"},
        {encoded(ProfileBody {"u", "ru", "", ""}),
            R"({"userId":"u","language":"ru","threadId":"","algorithm":""})"},
        {encoded(SessionsQuery {"key", "u", "a"}), R"({"ownerId":"key","userId":"u","algorithm":"a"})"},
        {encoded(InviteBody {"w", "o", "u", "m", QLocale(QStringLiteral("ru_RU")), std::nullopt,
             {{"plan", AnyCodable(QStringLiteral("gold"))}, {"visits", AnyCodable(3)}}}),
            R"({"wId":"w","origin":"o","userId":"u","messengerId":"m","language":{"identifier":"ru_RU"},)"
            R"("visitorAttributes":{"plan":"gold","visits":3}})"},
        {encoded(InviteResponse {"g", "https://x", {29, "M0"}}),
            R"({"generatedUserId":"g","url":"https://x","qrCodeSvg":{"size":29,"path":"M0"}})"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.value, boost::json::parse(c.json)) << c.json;

    // Sets the thread id and a boolean attribute, neither of which the invite in the table has,
    // and sends them through bytes and back.
    const InviteBody invite {
        "w", "o", "u", "m", QLocale(QStringLiteral("de_DE")), "t", {{"a", AnyCodable(true)}}};
    EXPECT_EQ(JSONDecoder().decode<InviteBody>(JSONEncoder().encode(invite)), invite);
}

TEST(LinkerRecordsTest, decodeStrictly)
{
    // A null status and the additional keys must neither fail the decoding nor leave a trace in
    // the record, which has to equal one holding only the id.
    const auto profile = JSONDecoder().decode<ProfileResponse>(
        QByteArray(R"({"generatedUserId":"g","mStatus":null,"MivoraChannel":"x","extra":[1]})"));
    EXPECT_EQ(profile, (generated("g")));
    const auto welcome = JSONDecoder().decode<WelcomeResponse>(
        QByteArray(R"({"linkedMessengers":{"telegram":{"threadId":"t","lastContactIn":"2024-05-01"}}})"));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(welcome.linkedMessengers.value("telegram"), (MessengerDetails {"t", "2024-05-01"}));
    // An empty map is a valid answer; only a missing linkedMessengers key is refused, as checked
    // below.
    EXPECT_TRUE(JSONDecoder()
                    .decode<WelcomeResponse>(QByteArray(R"({"linkedMessengers":{}})"))
                    .linkedMessengers.isEmpty());

    using enum DecodingError::Kind;
    // The three kinds stay distinct: an absent required key, a required key holding null, and a
    // value of the wrong type.
    EXPECT_EQ(failureOf<ProfileResponse>(R"({"username":"x"})"), keyNotFound);
    EXPECT_EQ(failureOf<ProfileResponse>(R"({"generatedUserId":null})"), valueNotFound);
    // The thread id may be left out, as the first decode shows, but when present it must still
    // have the right type.
    EXPECT_EQ(failureOf<ProfileResponse>(R"({"generatedUserId":"g","threadId":7})"), typeMismatch);
    // The other two keys are there, so the failure comes from clientKey not being taken for
    // ownerId.
    EXPECT_EQ(failureOf<SessionsQuery>(R"({"clientKey":"k","userId":"u","algorithm":"a"})"), keyNotFound);
    EXPECT_EQ(failureOf<InviteResponse>(R"({"generatedUserId":"g","url":"u","qrCodeSvg":{"path":"p"}})"),
        keyNotFound);
    // The size "3" is text, and the decoder does not convert it to a number.
    EXPECT_EQ(
        failureOf<InviteResponse>(R"({"generatedUserId":"g","url":"u","qrCodeSvg":{"size":"3","path":"p"}})"),
        typeMismatch);
    EXPECT_EQ(failureOf<WelcomeResponse>(R"({})"), keyNotFound);
    // Strictness reaches into map values: this messenger lacks lastContactIn.
    EXPECT_EQ(failureOf<WelcomeResponse>(R"({"linkedMessengers":{"a":{"threadId":"t"}}})"), keyNotFound);
    // The first element is complete, yet the second one without an algorithm fails the whole list.
    EXPECT_EQ(
        failureOf<QList<ThreadsQuery>>(R"([{"ownerId":"o","algorithm":"a"},{"ownerId":"o"}])"), keyNotFound);
}

// The accepted answer comes first, then two answers that each differ from a valid one in a single
// respect, so the kind of error points at that field.
TEST(TranscriptRecordsTest, decodeEveryFieldRequired)
{
    const char *good = R"({"accepted":["a@x"],"rejected":[],"envelopeTime":1,"messageTime":2,"messageSize":3,
        "response":"250 OK","envelope":{"from":"f@x","to":["a@x"]},"messageId":"<m>"})";
    const auto response = JSONDecoder().decode<SendTranscriptionLinkToEmailResponse>(QByteArray(good));
    EXPECT_EQ(response.envelope, (Envelope {"f@x", {"a@x"}}));
    EXPECT_EQ(response.messageSize, 3);

    using enum DecodingError::Kind;
    // Empty address lists are fine; what is missing is the "to" list inside the envelope.
    EXPECT_EQ(failureOf<SendTranscriptionLinkToEmailResponse>(
                  R"({"accepted":[],"rejected":[],"envelopeTime":1,"messageTime":2,"messageSize":3,
                      "response":"r","envelope":{"from":"f"},"messageId":"m"})"),
        keyNotFound);
    // The envelope is complete here, so the mismatch comes from envelopeTime being the string "1".
    EXPECT_EQ(failureOf<SendTranscriptionLinkToEmailResponse>(
                  R"({"accepted":[],"rejected":[],"envelopeTime":"1","messageTime":2,"messageSize":3,
                      "response":"r","envelope":{"from":"f","to":[]},"messageId":"m"})"),
        typeMismatch);
    EXPECT_EQ(encoded(SendTranscriptionLinkToEmailRequest {"s", "e@x", "a"}),
        boost::json::parse(R"({"sessionId":"s","email":"e@x","algorithm":"a"})"));
}
