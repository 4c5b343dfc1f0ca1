/*
 * Checks, with GoogleTest, how a JSON library turns text and document trees into C++ values and
 * back, and which errors it raises on bad input. Input goes through a decoder into a record, and
 * expectations look at the fields, at the text encoded again, or at the kind, path and wording of
 * a caught error. Two small helpers build a fresh decoder or encoder for each call, so no settings
 * carry over from one test to the next. The records, enumerations and class families that the
 * tests need are described to the library in anonymous namespaces ahead of the tests that use
 * them.
 */
#include "SampleRecords.h"

#include "json/DateValue.h"
#include "json/EncodableConveniences.h"
#include "json/UntypedDecoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace mivora;

namespace {

// T cannot be deduced from the arguments, so callers name it. The text is copied up to its
// terminating zero, and errors leave as DecodingError, which lets the failure tables catch them
// around a single call.
template<class T>
T decodeText(const char *text, DateCodingStrategy strategy = DateCodingStrategy::deferredToDate)
{
    JSONDecoder decoder;
    decoder.dateDecodingStrategy = strategy;
    return decoder.decode<T>(QByteArray(text));
}

template<class T>
QByteArray encodeCompact(const T &value, DateCodingStrategy strategy = DateCodingStrategy::deferredToDate)
{
    JSONEncoder encoder;
    encoder.outputFormatting
        = JSONEncoder::OutputFormat::sortedKeys | JSONEncoder::OutputFormat::withoutEscapingSlashes;
    encoder.dateEncodingStrategy = strategy;
    return encoder.encode(value);
}

QDateTime utc(const char *iso)
{
    // The format with milliseconds matters: several expectations use instants such as
    // 12:34:56.789Z, whose fraction has to survive in order to test how it is written.
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toUTC();
}

struct Plain
{
    QString name;
    qint8 small = 0;
    std::optional<double> ratio;
    QList<QString> tags;
};
// The description is what lets the library find the fields. The empty first list means no base
// classes, and a member added to the struct must be added here too or it will not be visible to
// the coding. The macro has to stand in the same namespace as the struct.
BOOST_DESCRIBE_STRUCT(Plain, (), (name, small, ratio, tags))

} // namespace

// Each input breaks one rule, and the error is compared on four points. The path tells where
// decoding stopped: a missing key is reported at the object that lacks it, so a missing "mid"
// gives attachment[0], while a null or mistyped value is reported at its own key, such as
// attachment[0].filesize.
TEST(Coding, errorKindsCarryPathAndText)
{
    struct Case
    {
        const char *name;
        const char *json;
        DecodingError::Kind kind;
        // The path is written as pathText prints it, with dots between keys and indexes in
        // brackets. An empty string stands for the root of the document.
        const char *path;
        const char *debug;
    };
    const Case cases[] = {
        {"missing key", R"({"time":"2024-05-01T10:00:00Z"})", DecodingError::Kind::keyNotFound, "",
            "No value associated with key \"text\"."},
        {"null text", R"({"text":null})", DecodingError::Kind::valueNotFound, "text",
            "Expected String value but found null instead."},
        {"text as number", R"({"text":5})", DecodingError::Kind::typeMismatch, "text",
            "Expected to decode String but found a number instead."},
        {"record from array", R"([])", DecodingError::Kind::typeMismatch, "",
            "Expected to decode Dictionary<String, Any> but found an array instead."},
        {"nested url",
            R"({"text":"","attachment":[{"mid":"a","url":"https://x"},{"mid":"b","url":"http://a b"}]})",
            DecodingError::Kind::dataCorrupted, "attachment[1].url", "Invalid URL string."},
        {"nested missing", R"({"text":"","attachment":[{"url":"https://x"}]})",
            DecodingError::Kind::keyNotFound, "attachment[0]", "No value associated with key \"mid\"."},
        {"fraction", R"({"text":"","attachment":[{"mid":"a","url":"https://x","filesize":2.5}]})",
            DecodingError::Kind::dataCorrupted, "attachment[0].filesize",
            "Parsed JSON number <2.5> does not fit in Int."},
        {"bool as integer", R"({"text":"","attachment":[{"mid":"a","url":"https://x","filesize":true}]})",
            DecodingError::Kind::typeMismatch, "attachment[0].filesize",
            "Expected to decode Int but found a bool instead."},
        {"bad date", R"({"text":"","time":"yesterday"})", DecodingError::Kind::dataCorrupted, "time",
            "Date string does not match format expected by formatter."},
        {"date as number", R"({"text":"","time":5})", DecodingError::Kind::typeMismatch, "time",
            "Expected to decode String but found a number instead."},
        {"not JSON", R"({"text":)", DecodingError::Kind::dataCorrupted, "",
            "The given data was not valid JSON."},
    };
    for (const Case &c : cases) {
        try {
            decodeText<sample::Message>(c.json);
            // Reached only when decoding returns normally. Without it, an input that is wrongly
            // accepted would pass unnoticed, because the checks are all in the handler.
            ADD_FAILURE() << c.name;
        } catch (const DecodingError &error) {
            EXPECT_EQ(error.kind(), c.kind) << c.name;
            EXPECT_EQ(pathText(error.codingPath()), QString::fromUtf8(c.path)) << c.name;
            EXPECT_EQ(error.debugDescription(), QString::fromUtf8(c.debug)) << c.name;
            // Four error kinds share two user-visible sentences: a missing key and a null value
            // both read as missing data, while a type mismatch and corrupted data read as a wrong
            // format.
            const bool missing
                = c.kind == DecodingError::Kind::keyNotFound || c.kind == DecodingError::Kind::valueNotFound;
            EXPECT_EQ(error.localizedDescription(),
                missing
                    ? QString::fromUtf8("The data couldn’t be read because it is missing.")
                    : QString::fromUtf8("The data couldn’t be read because it isn’t in the correct format."))
                << c.name;
        }
    }
}

TEST(Coding, integerAndFloatRanges)
{
    // 127 is the largest qint8, so 128 must throw rather than wrap to -128. A number written with
    // a decimal point still reads as an integer when it has no fraction, as 1.0 does.
    EXPECT_EQ(decodeText<qint8>("127"), 127);
    EXPECT_THROW(decodeText<qint8>("128"), DecodingError);
    EXPECT_EQ(decodeText<qint64>("1.0"), 1);
    // This is 2^64 - 1, the largest quint64. It lies above the qint64 maximum of
    // 9223372036854775807, so the same text must fail for the signed type. A detour through double
    // would also lose its last digits.
    EXPECT_EQ(decodeText<quint64>("18446744073709551615"), 18446744073709551615ULL);
    EXPECT_THROW(decodeText<qint64>("18446744073709551615"), DecodingError);
    EXPECT_THROW(decodeText<quint8>("-1"), DecodingError);
    EXPECT_EQ(decodeText<double>("5"), 5.0);
    // The largest float is about 3.4e38, so 1e300 is refused instead of becoming infinity.
    EXPECT_THROW(decodeText<float>("1e300"), DecodingError);
    EXPECT_THROW(decodeText<bool>("1"), DecodingError);
    EXPECT_EQ(decodeText<std::vector<bool>>("[true,false]"), (std::vector<bool> {true, false}));
    EXPECT_EQ(decodeText<QList<qint64>>("[]"), QList<qint64>());
    EXPECT_EQ(encodeCompact(std::numeric_limits<quint64>::max()), "18446744073709551615");
    // The float is written with the shortest digits that identify it as a float. Widened to double
    // first, it would come out as 0.10000000149011612.
    EXPECT_EQ(encodeCompact(0.1f), "0.1");
    try {
        // JSON has no NaN. The first element encodes without trouble, so the error path has to
        // name index 1, the element that failed.
        encodeCompact(QList<double> {1.0, std::nan("")});
        ADD_FAILURE();
    } catch (const EncodingError &error) {
        EXPECT_EQ(pathText(error.codingPath()), "[1]");
        EXPECT_EQ(error.debugDescription(), "Unable to encode Double.nan directly in JSON.");
    }
}

TEST(Coding, describedRecordRoundTrip)
{
    // The null ratio becomes an empty optional, and the key "extra", which matches no field, is
    // ignored rather than rejected.
    const Plain plain
        = decodeText<Plain>(R"({"name":"n","small":-3,"ratio":null,"tags":["a","b"],"extra":1})");
    EXPECT_EQ(plain.name, "n");
    EXPECT_EQ(plain.small, -3);
    EXPECT_FALSE(plain.ratio);
    EXPECT_EQ(plain.tags, QList<QString>({"a", "b"}));
    // Absent optionals are left out.
    EXPECT_EQ(encodeCompact(plain), R"({"name":"n","small":-3,"tags":["a","b"]})");
    Plain withRatio = plain;
    withRatio.ratio = 0.5;
    // The encoded bytes are a temporary, which lives until the end of the full expression, so the
    // pointer from constData stays valid while it is being decoded.
    EXPECT_EQ(decodeText<Plain>(encodeCompact(withRatio).constData()).ratio, 0.5);
    // A list is not optional: leaving out "tags" throws, although an empty array would be
    // accepted. The ratio is absent here as well, but that alone would be no error.
    EXPECT_THROW(decodeText<Plain>(R"({"name":"n","small":1})"), DecodingError);
}

TEST(Coding, lenientRules)
{
    struct IdCase
    {
        const char *json;
        std::optional<QString> id;
    };
    // The "_id" key wins over "uid" when it holds text or a whole number, and 12345.0 loses its
    // decimal part. A value of another type, such as true, falls through to "uid". The fraction
    // 12.5 gives no identifier, and with no "uid" to fall back on the result is empty, not an
    // error.
    const IdCase ids[] = {
        {R"({"text":"","_id":"abc"})", "abc"},
        {R"({"text":"","_id":12345})", "12345"},
        {R"({"text":"","_id":12345.0})", "12345"},
        {R"({"text":"","_id":5,"uid":"u"})", "5"},
        {R"({"text":"","_id":true,"uid":"u"})", "u"},
        {R"({"text":"","_id":12.5})", std::nullopt},
        {R"({"text":"","_id":null})", std::nullopt},
        {R"({"text":""})", std::nullopt},
    };
    for (const IdCase &c : ids)
        EXPECT_EQ(decodeText<sample::Message>(c.json).id, c.id) << c.json;

    struct BoolCase
    {
        const char *value;
        std::optional<bool> isBot;
    };
    // Text counts as true only in the exact lower-case spelling, so "TRUE" is false. The number 1
    // is true, while 0 and 2 are false. Null, arrays and objects leave the field empty, which is a
    // different result from false.
    const BoolCase bools[] = {
        {"true", true},
        {"false", false},
        {"\"true\"", true},
        {"\"TRUE\"", false},
        {"\"yes\"", false},
        {"1", true},
        {"0", false},
        {"2", false},
        {"null", std::nullopt},
        {"[]", std::nullopt},
        {"{}", std::nullopt},
    };
    for (const BoolCase &c : bools) {
        // The value is inserted as raw JSON, which is why the table carries its own quotation
        // marks around text.
        const QByteArray json = QByteArray(R"({"text":"","isBot":)") + c.value + "}";
        EXPECT_EQ(decodeText<sample::Message>(json.constData()).isBot, c.isBot) << c.value;
    }
    // Without the integer form, a number is false.
    const JSON doc = JSON::parseJSON(R"({"flag":1})");
    EXPECT_EQ(JSONDecoder().decode<JSON>(doc), doc);
    const DecoderOptions options;
    // The decoder is built by hand from addresses of the document and the options, so both are
    // named locals that outlive it.
    const Decoder decoder(&doc, &doc.object(), nullptr, &options);
    EXPECT_EQ(decodeLenientBoolIfPresent(decoder.container(), "flag"), false);
    // The last argument switches on the integer form: the same 1 that read as false in the
    // previous check now reads as true.
    EXPECT_EQ(decodeLenientBoolIfPresent(decoder.container(), "flag", true), true);

    // An unknown enumeration text is kept and written back.
    const sample::Message known = decodeText<sample::Message>(R"({"text":"","service":"bot"})");
    EXPECT_EQ(known.service->value(), sample::Service::bot);
    const sample::Message unknown = decodeText<sample::Message>(R"({"text":"","service":"operator"})");
    EXPECT_FALSE(unknown.service->isKnown());
    EXPECT_EQ(unknown.service->rawValue(), "operator");
    EXPECT_TRUE(encodeCompact(unknown).contains(R"("service":"operator")"));

    // A missing or null date is now.
    for (const char *json : {R"({"text":""})", R"({"text":"","time":null})"}) {
        // The clock is read on both sides of the decoding, because the exact value cannot be known
        // in advance. The extra millisecond each way leaves room for rounding.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const QDateTime time = decodeText<sample::Message>(json).time;
        EXPECT_GE(time, before.addMSecs(-1));
        EXPECT_LE(time, QDateTime::currentDateTimeUtc().addMSecs(1));
    }
}

TEST(Coding, dateForms)
{
    const QDateTime newYear = utc("2024-01-01T00:00:00Z");
    // The default strategy counts seconds from 2001-01-01 UTC. From there to 2024-01-01 is 23
    // years with 5 leap days, 8400 days, and 8400 * 86400 = 725760000. The count from 1970 is
    // larger by 978307200.
    EXPECT_EQ(encodeCompact(newYear), "725760000");
    EXPECT_EQ(decodeText<QDateTime>("725760000"), newYear);
    EXPECT_EQ(encodeCompact(newYear, DateCodingStrategy::secondsSince1970), "1704067200");
    // The encoder's ISO form has whole seconds, so .789 is cut off and not rounded up to 57.
    EXPECT_EQ(encodeCompact(utc("2024-05-01T12:34:56.789Z"), DateCodingStrategy::iso8601),
        "\"2024-05-01T12:34:56Z\"");
    // Half a second before 1970 is -0.5 s. The cut must go down to -1 s, which is 23:59:59;
    // cutting toward zero would move the date forward to 1970-01-01T00:00:00Z.
    EXPECT_EQ(encodeCompact(utc("1969-12-31T23:59:59.500Z"), DateCodingStrategy::iso8601),
        "\"1969-12-31T23:59:59Z\"");

    // Five spellings of one instant: with and without a fraction, with an offset in both
    // notations, and with nine fraction digits. For the offsets, 15:34:56 less three hours is
    // 12:34:56 UTC.
    const char *sameInstant[]
        = {"\"2024-05-01T12:34:56Z\"", "\"2024-05-01T12:34:56.000Z\"", "\"2024-05-01T15:34:56+03:00\"",
            "\"2024-05-01T15:34:56+0300\"", "\"2024-05-01T12:34:56.000000000Z\""};
    for (const char *text : sameInstant)
        EXPECT_EQ(decodeText<QDateTime>(text, DateCodingStrategy::iso8601), utc("2024-05-01T12:34:56Z"))
            << text;
    // The fraction is a decimal part of a second, not a count of milliseconds: .25 means 250 ms.
    EXPECT_EQ(decodeText<QDateTime>("\"2024-05-01T12:34:56.25Z\"", DateCodingStrategy::iso8601),
        utc("2024-05-01T12:34:56.250Z"));
    EXPECT_THROW(decodeText<QDateTime>("\"2024-05-01\"", DateCodingStrategy::iso8601), DecodingError);
}

namespace {

// Pairs a date with a plain double so that the same large number can be tried on both: 1e308
// seconds is no date, yet 1e308 is a valid timeout.
struct Stamped
{
    QDateTime date;
    double timeout = 0;
};
BOOST_DESCRIBE_STRUCT(Stamped, (), (date, timeout))

} // namespace

TEST(Coding, secondsBeyondADateAndNonFiniteNumbersAreCorrupted)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // The values are kept as tree nodes, because JSON text has no way to spell infinity or NaN.
    struct Case
    {
        const char *name;
        boost::json::value date;
        boost::json::value timeout;
        const char *path;
    };
    // In milliseconds, 1e17 seconds is 1e20, above the qint64 limit of about 9.2e18, so converting
    // it without a range check would overflow. Each row has one bad field, and the expected path
    // shows which one was refused.
    const Case cases[] = {
        {"1e17 seconds", 1e17, 1, "date"},
        {"1e308 seconds", 1e308, 1, "date"},
        {"-1e308 seconds", -1e308, 1, "date"},
        {"infinite seconds (1e400 on the socket)", infinity, 1, "date"},
        {"NaN seconds", std::nan(""), 1, "date"},
        {"infinite timeout", 0, infinity, "timeout"},
        {"negative infinite timeout", 0, -infinity, "timeout"},
    };
    // Both numeric strategies must refuse the same values: the 978307200 seconds between their
    // starting points are far too few to bring any of them back into range.
    for (const DateCodingStrategy strategy : {DateCodingStrategy::secondsSince1970, DateCodingStrategy::deferredToDate}) {
        JSONDecoder decoder;
        decoder.dateDecodingStrategy = strategy;
        for (const Case &c : cases) {
            const boost::json::value item = boost::json::object {{"date", c.date}, {"timeout", c.timeout}};
            try {
                const Stamped read = decoder.decode<Stamped>(JSON(item));
                ADD_FAILURE() << c.name << ": " << read.date.toString(Qt::ISODate).toStdString();
            } catch (const DecodingError &error) {
                EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted) << c.name;
                EXPECT_EQ(pathText(error.codingPath()), QString::fromUtf8(c.path)) << c.name;
            }
        }
        // The edges that still are dates.
        const Stamped edge = decoder.decode<Stamped>(JSON(boost::json::value(boost::json::object {{"date", -62135596800.0}, {"timeout", 1e308}})));
        // Counted from 1970, -62135596800 seconds is 0001-01-01T00:00:00Z. Counted from 2001 it
        // falls about 31 years later, so it is a valid date under both strategies.
        EXPECT_TRUE(edge.date.isValid());
        EXPECT_EQ(edge.timeout, 1e308);
    }
    using Timestamp = DateValue<TimestampStrategy>;
    // Calls the strategy directly, with no decoder around it, so the range check has to be in the
    // strategy itself.
    for (const double seconds : {1e17, -1e17, infinity})
        EXPECT_THROW(TimestampStrategy::decode(seconds), DecodingError) << seconds;
    EXPECT_THROW(decodeText<Timestamp>("1e17"), DecodingError);
}

// A DateValue takes its format from its template argument. The helpers run here with their
// default, numeric date strategy, and still ISO text is read and written.
TEST(Coding, dateValues)
{
    using IsoDate = DateValue<ISO8601Strategy>;
    const QDateTime instant = utc("2024-05-01T12:34:56Z");
    IsoDate made(instant);
    EXPECT_EQ(made.value(), "2024-05-01T12:34:56Z");
    EXPECT_EQ(encodeCompact(made), "\"2024-05-01T12:34:56Z\"");

    // A decoded value writes back the text it read; setting the date updates it.
    IsoDate decoded = decodeText<IsoDate>("\"2024-05-01T15:34:56+03:00\"");
    EXPECT_EQ(decoded.wrappedValue(), instant);
    EXPECT_EQ(encodeCompact(decoded), "\"2024-05-01T15:34:56+03:00\"");
    // Setting the date discards the stored text: the +03:00 spelling is gone, and the new value is
    // written in UTC.
    decoded.setWrappedValue(instant.addSecs(1));
    EXPECT_EQ(encodeCompact(decoded), "\"2024-05-01T12:34:57Z\"");

    for (const char *bad : {"\"\"", "\"yesterday\""})
        EXPECT_THROW(decodeText<IsoDate>(bad), DecodingError) << bad;
    EXPECT_THROW(decodeText<IsoDate>("5"), DecodingError);
    // A null string has to end in the same exception as unreadable text, not in an invalid date.
    EXPECT_THROW(ISO8601Strategy::decode(QString()), DecodingError);

    using Timestamp = DateValue<TimestampStrategy>;
    EXPECT_EQ(decodeText<Timestamp>("0").wrappedValue(), utc("1970-01-01T00:00:00Z"));
    const Timestamp later = decodeText<Timestamp>("1.5");
    EXPECT_EQ(later.wrappedValue(), utc("1970-01-01T00:00:01.500Z"));
    EXPECT_EQ(encodeCompact(later), "1.5");
}

TEST(Coding, jsonValues)
{
    struct Case
    {
        const char *text;
        JSON::Type type;
    };
    const Case cases[] = {
        {"true", JSON::Type::bool_},
        {"3", JSON::Type::number},
        {"3.5", JSON::Type::number},
        {"\"x\"", JSON::Type::string},
        {"null", JSON::Type::null},
        {"[1,2]", JSON::Type::array},
        {R"({"a":[true]})", JSON::Type::dictionary},
    };
    for (const Case &c : cases) {
        const JSON value = decodeText<JSON>(c.text);
        EXPECT_EQ(value.type(), c.type) << c.text;
        EXPECT_TRUE(value.exists());
        // Decoding what was just encoded must give an equal value, which covers scalars, null and
        // nested containers with one check.
        EXPECT_EQ(decodeText<JSON>(encodeCompact(value).constData()), value) << c.text;
    }
    EXPECT_EQ(decodeText<JSON>(R"({"a":[true]})")["a"][0].type(), JSON::Type::bool_);
    // A double with no fraction is written without a decimal point, so 1.0 gives 1, while 1.5
    // keeps its digits.
    EXPECT_EQ(encodeCompact(JSON(1.0)), "1");
    EXPECT_EQ(encodeCompact(JSON(1.5)), "1.5");
    EXPECT_EQ(encodeCompact(JSON(true)), "true");
    EXPECT_EQ(encodeCompact(JSON()), "null");
    // A QVariant holding a date has no JSON counterpart here and becomes null instead of raising
    // an error.
    EXPECT_EQ(encodeCompact(JSON(QVariant(QDateTime::currentDateTime()))), "null");
    EXPECT_EQ(encodeCompact(JSON::fromArrayLiteral({1, "a", nullptr})), R"([1,"a",null])");

    // A JSON field shares the document's tree instead of copying it.
    const JSON document = JSON::parseJSON(R"({"text":"","payload":{"big":[1,2,3]}})");
    const sample::Message message = JSONDecoder().decode<sample::Message>(document);
    // Comparing addresses, not contents, is the point: equal contents would also pass for a deep
    // copy.
    EXPECT_EQ(&message.payload->object(), &document["payload"].object());
}

TEST(Coding, untypedDictionaries)
{
    // The object "o" holds one member of each JSON type, and the other keys offer a list, a text,
    // a null and an array for the calls that expect a dictionary.
    const JSON doc = JSON::parseJSON(
        R"({"o":{"a":true,"b":"x","c":3,"d":2.5,"e":null,"f":{"g":1},"h":[1,2]},"l":[null,true,1,"y"],"s":"str","n":null,"arr":[1]})");
    const DecoderOptions options;
    const Decoder decoder(&doc, &doc.object(), nullptr, &options);
    const KeyedDecodingContainer c = decoder.container();

    const QVariantMap o = decodeUntypedDictionary(c, "o");
    // The null member "e" is dropped, so a caller cannot tell it from a key that was never there.
    EXPECT_EQ(o.keys(), QStringList({"a", "b", "c", "d", "f", "h"}));
    EXPECT_EQ(o["a"].metaType().id(), QMetaType::Bool);
    EXPECT_EQ(o["c"].metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(o["d"].toDouble(), 2.5);
    EXPECT_EQ(o["f"].toMap()["g"].metaType().id(), QMetaType::LongLong);
    // Integers become LongLong as dictionary members but Double inside lists, so code that
    // inspects the variant's type must allow for both.
    EXPECT_EQ(o["h"].toList(), QVariantList({1.0, 2.0}));
    EXPECT_EQ(o["h"].toList()[0].metaType().id(), QMetaType::Double);

    // The null entry is left out and later entries move up: four elements in the document give
    // three in the list.
    EXPECT_EQ(decodeUntypedList(c, "l"), QVariantList({true, 1.0, "y"}));
    // The two optional readers differ on a wrong type. The dictionary form returns nothing for a
    // text or an array, just as for a missing key, while the list form returns nothing for null
    // but throws on a text.
    for (const char *key : {"missing", "n", "s", "arr"})
        EXPECT_FALSE(decodeUntypedDictionaryIfPresent(c, key)) << key;
    EXPECT_FALSE(decodeUntypedListIfPresent(c, "n"));
    EXPECT_THROW(decodeUntypedListIfPresent(c, "s"), DecodingError);
    EXPECT_THROW(decodeUntypedDictionary(c, "arr"), DecodingError);
    EXPECT_TRUE(decodeUntypedDictionary(c.nestedContainer("o")).contains("f"));
    EXPECT_EQ(CodingKey::fromInt(7).stringValue, "7");
    EXPECT_EQ(CodingKey::fromInt(7).intValue, 7);
}

TEST(Coding, conveniences)
{
    sample::Message message;
    message.id = "m/1";
    message.text = "a/b";
    message.isBot = false;
    message.time = utc("2024-01-31T12:00:00.750Z");
    message.attachments = QList<sample::Attachment> {{"a1", QUrl("https://x/y"), std::nullopt, 10}};

    // The stored form is indented by two spaces, with sorted keys and a space on both sides of the
    // colon. The absent file name and service produce no key at all.
    EXPECT_EQ(jsonData(message),
        "{\n"
        "  \"_id\" : \"m/1\",\n"
        "  \"attachment\" : [\n"
        "    {\n"
        "      \"filesize\" : 10,\n"
        "      \"mid\" : \"a1\",\n"
        "      \"url\" : \"https://x/y\"\n"
        "    }\n"
        "  ],\n"
        "  \"isBot\" : false,\n"
        "  \"text\" : \"a/b\",\n"
        "  \"time\" : \"2024-01-31T12:00:00.750Z\"\n"
        "}");
    EXPECT_EQ(prettyPrintedJSONString(message), QString::fromUtf8(jsonData(message)));

    const boost::json::object dict = dictionary(message);
    EXPECT_EQ(dict.at("text").as_string(), "a/b");
    EXPECT_TRUE(dict.at("isBot").is_bool());
    EXPECT_FALSE(dict.contains("service"));
    // The date-or-now field writes the text it reads, whatever the date strategy.
    EXPECT_EQ(dict.at("time").as_string(), "2024-01-31T12:00:00.750Z");
    EXPECT_EQ(dictionaryMember(message, "text")->as_string(), "a/b");
    EXPECT_FALSE(dictionaryMember(message, "service"));

    // Member order does not change the stored form.
    sample::Attachment a {"m", QUrl("https://u"), "f", 1};
    // One side is built in C++ and the other is read from text with its keys in reverse order;
    // sorting on output makes the bytes identical.
    EXPECT_EQ(jsonData(a),
        jsonData(
            decodeText<sample::Attachment>(R"({"filesize":1,"filename":"f","url":"https://u","mid":"m"})")));

    // A list or a bare text is no dictionary.
    EXPECT_TRUE(dictionary(QList<sample::Attachment> {a}).empty());
    EXPECT_FALSE(dictionaryMember(QList<sample::Attachment> {a}, "mid"));
    EXPECT_TRUE(dictionary(QString("x")).empty());
    EXPECT_EQ(jsonData(QString("x")), "\"x\"");
    EXPECT_EQ(prettyPrintedJSONString(QString("x")), "\"x\"");
    EXPECT_THROW(checkedDictionary(QString("x")), EncodingError);

    // A value that cannot be encoded.
    const QList<double> broken {std::nan("")};
    // The three helpers treat one failure differently: dictionary returns an empty object,
    // jsonData throws, and prettyPrintedJSONString returns the text [:]. An empty dictionary
    // therefore does not prove that the value had no fields.
    EXPECT_TRUE(dictionary(broken).empty());
    EXPECT_THROW(jsonData(broken), EncodingError);
    EXPECT_EQ(prettyPrintedJSONString(broken), "[:]");
}

namespace {

struct Derived : sample::Attachment
{
    std::optional<QString> caption;
};
// The second list names the base. Through it the library reaches mid and url, which are not
// repeated among the struct's own fields.
BOOST_DESCRIBE_STRUCT(Derived, (sample::Attachment), (caption))

class Shape
{
public:
    virtual ~Shape() = default;
    QString name = "shape";
    virtual void encode(Encoder &encoder) const
    {
        KeyedEncodingContainer c = encoder.container();
        c.encode("name", name);
    }
};

// The override runs the base's encode first and then asks the same encoder for a container again.
// Both containers must write into one object for the result to be {"name":"shape","radius":1.5}; a
// second call that started a new object would lose the name.
class Circle : public Shape
{
public:
    double radius = 1.5;
    void encode(Encoder &encoder) const override
    {
        Shape::encode(encoder);
        KeyedEncodingContainer c = encoder.container();
        c.encode("radius", radius);
    }
};

} // namespace

TEST(Coding, inheritance)
{
    // A described record with a described base codes the base's fields too.
    const Derived derived = decodeText<Derived>(R"({"mid":"m","url":"https://u","caption":"c"})");
    EXPECT_EQ(derived.mid, "m");
    EXPECT_EQ(derived.caption, "c");
    EXPECT_EQ(encodeCompact(derived), R"({"caption":"c","mid":"m","url":"https://u"})");
    EXPECT_THROW(decodeText<Derived>(R"({"caption":"c"})"), DecodingError);

    // Records held by reference encode through their own (virtual) encode.
    const QList<std::shared_ptr<Shape>> shapes {
        std::make_shared<Circle>(), std::make_shared<Shape>(), nullptr};
    // The static element type is Shape, so the radius appears only if the call is virtual. The
    // null pointer keeps its place in the list as null.
    EXPECT_EQ(encodeCompact(shapes), R"([{"name":"shape","radius":1.5},{"name":"shape"},null])");
}

TEST(Coding, jsonFieldFromDataCanBeChanged)
{
    sample::Message message = decodeText<sample::Message>(R"({"text":"","payload":{"a":[1,2]}})");
    JSON copy = *message.payload;
    // The field and its copy are changed in different places, and each must show its own change
    // only. Sharing a tree must therefore end when one holder writes: the copy gets 5 at index 0
    // of "a" and never sees "b".
    message.payload->set("b", JSON(2));
    copy.set({"a", 0}, JSON(5));
    EXPECT_EQ(*message.payload, JSON::parseJSON(R"({"a":[1,2],"b":2})"));
    EXPECT_EQ(copy, JSON::parseJSON(R"({"a":[5,2]})"));
}

namespace {

enum class Kind { plain, dashed, last };
BOOST_DESCRIBE_ENUM(Kind, plain, dashed, last)
constexpr auto rawValueTable(Kind)
{
    using enum Kind;
    // Only the case whose text differs from its name is listed; plain and last keep their names as
    // raw values. The unnamed Kind parameter serves to select the overload for this enumeration.
    return rawValues<Kind>({{dashed, "dashed-kind"}});
}

// Every key written, absent ones as null; the identifier travels as "_id" only.
struct Thread
{
    QString id;
    Nullable<QString> name;
    Nullable<JSON> channel;
    Lenient<qint64> count;
    std::optional<Kind> kind;

    // The new name replaces the old one in both directions, so the record is read from "_id" and
    // written to it, and a plain "id" does not satisfy the field.
    static constexpr RenamedKey codingKeys[] = {{"id", "_id"}};
};
BOOST_DESCRIBE_STRUCT(Thread, (), (id, name, channel, count, kind))

} // namespace

TEST(Coding, renamedKeysAndNullableFields)
{
    const Thread thread = decodeText<Thread>(R"({"_id":"t1","name":null,"count":"many"})");
    EXPECT_EQ(thread.id, "t1");
    EXPECT_FALSE(thread.name);
    EXPECT_FALSE(thread.count); // a value that does not read is dropped
    // The wrappers differ when empty: a Nullable field is written as null, whether it was null or
    // missing in the input, while the Lenient count and the optional kind leave no key.
    EXPECT_EQ(encodeCompact(thread), R"({"_id":"t1","channel":null,"name":null})");

    const Thread full = decodeText<Thread>(
        R"({"_id":"t2","name":"N","channel":{"a":[1]},"count":3.0,"kind":"dashed-kind"})");
    EXPECT_EQ(full.name, "N");
    EXPECT_EQ(full.count, 3);
    EXPECT_EQ(full.kind, Kind::dashed);
    EXPECT_EQ(
        encodeCompact(full), R"({"_id":"t2","channel":{"a":[1]},"count":3,"kind":"dashed-kind","name":"N"})");

    // The field's own name is no key of the record.
    EXPECT_THROW(decodeText<Thread>(R"({"id":"t1"})"), DecodingError);
    // The identifier is a plain QString here, so a number is an error, unlike the lenient
    // identifier of the sample message, which turns 5 into "5".
    EXPECT_THROW(decodeText<Thread>(R"({"_id":5})"), DecodingError);
}

TEST(Coding, fieldWrappersRoundTrip)
{
    sample::Message message;
    message.id = "42";
    message.text = "t";
    message.isBot = true;
    message.time = utc("2024-05-01T12:34:56.789Z");
    const sample::Message back = decodeText<sample::Message>(encodeCompact(message).constData());
    EXPECT_EQ(back.id, message.id);
    EXPECT_EQ(back.isBot, true);
    // Written with its milliseconds, whatever the encoder's strategy: read back exactly.
    EXPECT_EQ(back.time, message.time);
    // Comparing the encoded texts as well covers the fields that are not checked one by one.
    EXPECT_EQ(encodeCompact(back), encodeCompact(message));

    // Absent optional wrappers are left out; an invalid date is null, read back as now.
    sample::Message bare;
    bare.text = "t";
    EXPECT_EQ(encodeCompact(bare), R"({"text":"t","time":null})");
}

TEST(Coding, describedEnumerations)
{
    struct Case
    {
        Kind kind;
        const char *json;
    };
    for (const Case &c : {Case {Kind::plain, "\"plain\""}, Case {Kind::dashed, "\"dashed-kind\""},
             Case {Kind::last, "\"last\""}}) {
        EXPECT_EQ(encodeCompact(c.kind), c.json);
        EXPECT_EQ(decodeText<Kind>(c.json), c.kind);
        // Checks the string conversions without a decoder, so the table has to agree with itself
        // in both directions.
        EXPECT_EQ(EnumCoding<Kind>::fromString(EnumCoding<Kind>::toString(c.kind)), c.kind);
    }
    // A case's name is no raw value once the table renames it.
    for (const char *bad : {"\"dashed\"", "\"Plain\"", "\"\""}) {
        try {
            decodeText<Kind>(bad);
            ADD_FAILURE() << bad;
        } catch (const DecodingError &error) {
            EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
            EXPECT_TRUE(
                error.debugDescription().startsWith("Cannot initialize Kind from invalid String value"));
        }
    }
    EXPECT_THROW(decodeText<Kind>("1"), DecodingError);
    // The open form accepts the unknown text that a closed enumeration rejects, and reports it
    // through isKnown.
    const auto open = decodeText<OpenEnum<sample::Service>>("\"operator\"");
    EXPECT_FALSE(open.isKnown());
    EXPECT_EQ(decodeText<OpenEnum<sample::Service>>("\"bot\"").value(), sample::Service::bot);
}

namespace {

class Item
{
public:
    virtual ~Item() = default;
    QString id;
    Kind type = Kind::plain;
    // Applies to the inherited field as well: Note and Counter read and write the identifier as
    // "mid" without a table of their own.
    static constexpr RenamedKey codingKeys[] = {{"id", "mid"}};
    virtual void encode(Encoder &encoder) const;
    BOOST_DESCRIBE_CLASS(Item, (), (id, type), (), ())
};

class Note : public Item
{
public:
    std::optional<QString> text;
    void encode(Encoder &encoder) const override;
    BOOST_DESCRIBE_CLASS(Note, (Item), (text), (), ())
};

class Counter : public Item
{
public:
    qint64 count = 0;
    bool done = false;
    void encode(Encoder &encoder) const override;
    BOOST_DESCRIBE_CLASS(Counter, (Item), (count, done), (), ())
};

void Item::encode(Encoder &encoder) const
{
    // The three bodies look alike but are not interchangeable. Inside each one *this has the
    // static type of its own class, and that type decides which fields are written. A subclass
    // without its own override would run this one and lose its added fields.
    encodeFields(encoder, *this);
}
void Note::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}
void Counter::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

constexpr auto codingFamily(const Item *)
{
    using enum Kind;
    // Decoding reads "type" first and uses it to choose the class to build. The case last is a
    // valid Kind with no entry here, so an item of that type cannot be decoded.
    return family<std::shared_ptr<Item>, Kind>(
        "type", {{plain, decodeAs<Note>}, {dashed, decodeAs<Counter>}});
}

// A family that reads what it does not know as a bare base.
struct Event
{
    // A view does not own its text. That holds up here because the events are given string
    // literals, which live as long as the program.
    std::string_view name;
    JSON payload;
};

Event unknownEvent(const Decoder &decoder)
{
    return {"unknown", decoder.json()};
}

// The discriminator is compared as text, with no enumeration behind it. The trailing function is
// the fallback, and it is what separates this family from the one for Item, which throws on an
// unknown type.
constexpr auto eventFamily = family<Event, std::string_view>("type",
    {{"typing",
        [](const Decoder &decoder) {
            return Event {"typing", decoder.json()};
        }}},
    &unknownEvent);

} // namespace

TEST(Coding, familiesReadTheClassTheirKeyNames)
{
    const char *json
        = R"([{"type":"plain","mid":"a","text":"hi"},{"type":"dashed-kind","mid":"b","count":2,"done":true},null])";
    const auto items = decodeText<QList<std::shared_ptr<Item>>>(
        R"([{"type":"plain","mid":"a","text":"hi"},)"
        R"({"type":"dashed-kind","mid":"b","count":2,"done":true}])");
    ASSERT_EQ(items.size(), 2);
    ASSERT_TRUE(std::dynamic_pointer_cast<Note>(items[0]));
    EXPECT_EQ(std::dynamic_pointer_cast<Note>(items[0])->text, "hi");
    ASSERT_TRUE(std::dynamic_pointer_cast<Counter>(items[1]));
    EXPECT_EQ(std::dynamic_pointer_cast<Counter>(items[1])->count, 2);
    EXPECT_EQ(items[1]->id, "b");
    // Written through each object's own encode, the base's renamed key included.
    QList<std::shared_ptr<Item>> withNull = items;
    withNull.append(nullptr);
    // Both sides are parsed before they are compared, so key order and spacing do not matter; the
    // encoder sorts its keys and the literal does not.
    EXPECT_EQ(QJsonDocument::fromJson(encodeCompact(withNull)), QJsonDocument::fromJson(json));

    struct Failure
    {
        const char *json;
        DecodingError::Kind kind;
        const char *path;
    };
    // A missing discriminator is reported at the element, an unusable one at its "type" key. The
    // last row picks Counter correctly but has no "count": the default values in the class do not
    // make its fields optional.
    const Failure failures[] = {
        {R"([{"mid":"a"}])", DecodingError::Kind::keyNotFound, "[0]"},
        {R"([{"type":"last","mid":"a"}])", DecodingError::Kind::dataCorrupted, "[0].type"},
        {R"([{"type":"nothing","mid":"a"}])", DecodingError::Kind::dataCorrupted, "[0].type"},
        {R"([{"type":7}])", DecodingError::Kind::typeMismatch, "[0].type"},
        {R"([{"type":"dashed-kind","mid":"b"}])", DecodingError::Kind::keyNotFound, "[0]"},
    };
    for (const Failure &f : failures) {
        try {
            decodeText<QList<std::shared_ptr<Item>>>(f.json);
            ADD_FAILURE() << f.json;
        } catch (const DecodingError &error) {
            EXPECT_EQ(error.kind(), f.kind) << f.json;
            EXPECT_EQ(pathText(error.codingPath()), f.path) << f.json;
        }
    }

    // With a fallback, a missing, unreadable or unknown discriminator reads as the fallback.
    struct Pick
    {
        const char *json;
        std::string_view name;
    };
    const Pick picks[] = {
        {R"({"type":"typing","x":1})", "typing"},
        {R"({"type":"other"})", "unknown"},
        {R"({"type":5})", "unknown"},
        {R"({})", "unknown"},
        {R"("text")", "unknown"},
    };
    for (const Pick &p : picks) {
        const JSON document = JSON::parseJSON(p.json);
        const DecoderOptions options;
        const Event event = eventFamily.decode(Decoder(&document, &document.object(), nullptr, &options));
        EXPECT_EQ(event.name, p.name) << p.json;
        // The payload is the whole document in each case, so the fallback loses nothing, even when
        // the input is a bare text and not an object.
        EXPECT_EQ(event.payload, document) << p.json;
    }
}

TEST(Coding, optionalWrappersCompareAsOptionals)
{
    const LenientBool none;
    const LenientBool yes = true;
    EXPECT_TRUE(none == std::optional<bool>());
    EXPECT_TRUE(std::optional<bool>() == none);
    EXPECT_TRUE(none == std::nullopt);
    // An empty wrapper is not equal to false: "not stated" and "stated as false" stay distinct, as
    // they do with std::optional.
    EXPECT_FALSE(none == false);
    EXPECT_TRUE(yes == true);
    EXPECT_TRUE(yes == std::optional<bool>(true));
    EXPECT_TRUE(std::optional<bool>(true) == yes);
    EXPECT_FALSE(yes == none);
    EXPECT_TRUE(yes != std::optional<bool>(false));
    EXPECT_TRUE(LenientId(QString("a")) == QString("a"));
    EXPECT_TRUE(LenientId(QString("a")) == "a");
    EXPECT_TRUE(Lenient<qint64>(3) == 3);
    EXPECT_TRUE(Nullable<QString>() == Nullable<QString>());
    EXPECT_FALSE(Nullable<QString>("x") == Nullable<QString>());
}
