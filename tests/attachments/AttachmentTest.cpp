/*
 * Checks how attachments are read from JSON, written back, compared and hashed, alone and inside
 * the AttachData wrapper, and how setLocal() changes images and videos. The tests go from the type
 * name through the single kinds to the wrapper, which picks a kind by that name. Failing input is
 * matched by DecodingError kind, so a missing key, a null, a wrong JSON type and an unusable value
 * stay distinct. Identifiers come from `mid` or are made afresh, which is why some tests check
 * only their form.
 */
#include "AttachmentsSupport.h"

#include <QSet>

using namespace mivora;
using namespace mivora::test;
using Kind = DecodingError::Kind;

namespace {

// Matches upper-case hexadecimal in 8-4-4-4-12 groups without braces; the lower-case, braced text
// of QUuid::toString() would not match.
bool isUUID(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return pattern.match(text).hasMatch();
}

// A decoding failure leaves here as a DecodingError exception, which the test of the failing
// sticker relies on.
AttachData wrapper(const char *json)
{
    return decodeJSON<AttachData>(json);
}

} // namespace

TEST(AttachType, NamesAKindByFirstCaseAndFallsBackToFile)
{
    struct Case
    {
        const char *text;
        AttachType type;
    };
    // Upper and lower case are treated alike, and "vid" is enough for video, yet "img" is not
    // taken for image. Names that match no kind become file instead of failing.
    const Case cases[] = {
        {"image", AttachType::image},
        {"IMAGE", AttachType::image},
        {"Image", AttachType::image},
        {"vid", AttachType::video},
        {"Location", AttachType::location},
        {"photo", AttachType::file},
        {"img", AttachType::file},
        {"doc", AttachType::file},
        {"", AttachType::file},
    };
    for (const Case &c : cases)
        EXPECT_EQ(attachTypeFromRawValue(QString::fromUtf8(c.text)), c.type) << c.text;

    // The raw strings hold JSON, quotes included. A JSON text goes through the same lenient
    // lookup, but a number is an error and does not fall back to file. Writing gives the plain
    // lower-case name.
    EXPECT_EQ(decodeJSON<AttachType>(R"("Location")"), AttachType::location);
    EXPECT_EQ(decodingFailure<AttachType>("3"), Kind::typeMismatch);
    EXPECT_EQ(JSONEncoder().encode(AttachType::product), "\"product\"");
}

TEST(BaseAttachment, ReadsTypeAndMidWritesOnlyThose)
{
    // The url in the input is ignored by the base type and so is absent from what it writes; the
    // identifier goes out under the key "mid".
    const auto base = decodeJSON<BaseAttachment>(R"({"type":"image","mid":"m1","url":"https://x/a"})");
    EXPECT_EQ(base.type, AttachType::image);
    EXPECT_EQ(base.id, "m1");
    EXPECT_EQ(encodeJSON(base), (boost::json::object {{"type", "image"}, {"mid", "m1"}}));

    // An absent and a null mid are treated alike: each decode makes a new identifier, so the same
    // contact read twice has two.
    const auto first = decodeJSON<BaseAttachment>(R"({"type":"contact"})");
    const auto second = decodeJSON<BaseAttachment>(R"({"type":"contact","mid":null})");
    EXPECT_TRUE(isUUID(first.id)) << first.id.toStdString();
    EXPECT_NE(first.id, second.id);

    // The type is required. The mid may be absent, but a number there fails instead of being
    // replaced by a new identifier.
    EXPECT_EQ(decodingFailure<BaseAttachment>(R"({"mid":"m1"})"), Kind::keyNotFound);
    EXPECT_EQ(decodingFailure<BaseAttachment>(R"({"type":1})"), Kind::typeMismatch);
    EXPECT_EQ(decodingFailure<BaseAttachment>(R"({"type":"file","mid":7})"), Kind::typeMismatch);

    // As base attachments, kind and identifier are all that count.
    const ImageAttachment a({.url = QUrl("https://x/a.png"), .mid = QStringLiteral("m")});
    const ImageAttachment b({.url = QUrl("https://x/b.png"), .mid = QStringLiteral("m")});
    const FileAttachment f({.url = QUrl("https://x/a.png"), .mid = QStringLiteral("m")});
    // The casts select the base comparison, which ignores the differing URLs of `a` and `b`.
    // Without them, as in the last check, the image's own comparison sees the URLs.
    EXPECT_TRUE(static_cast<const BaseAttachment &>(a) == static_cast<const BaseAttachment &>(b));
    EXPECT_FALSE(static_cast<const BaseAttachment &>(a) == static_cast<const BaseAttachment &>(f));
    EXPECT_FALSE(a == b);
}

TEST(ImageAttachment, ReadsItsKeys)
{
    // Only the url is required. A missing filename becomes an empty text while the other fields
    // stay unset. The identifier is generated, but `mid` remains unset, so the two fields can
    // differ.
    const auto bare = decodeJSON<ImageAttachment>(R"({"url":"https://x/a.png"})");
    EXPECT_EQ(bare.type, AttachType::image);
    EXPECT_EQ(bare.filename, "");
    EXPECT_EQ(bare.filesize, std::nullopt);
    EXPECT_EQ(bare.thumbnail, std::nullopt);
    EXPECT_EQ(bare.progress, std::nullopt);
    EXPECT_EQ(bare.mid, std::nullopt);
    EXPECT_TRUE(isUUID(bare.id));

    // The input names the type "file" and carries a progress on purpose: decoding as
    // ImageAttachment must override the first and drop the second.
    const auto full
        = decodeJSON<ImageAttachment>(R"({"type":"file","url":"https://x/a.png","filename":"a.png",
        "filesize":123,"thumbnail":"https://x/t.png","progress":50,"mid":"m1"})");
    EXPECT_EQ(full.type, AttachType::image) << "the kind is not read";
    EXPECT_EQ(full.filename, "a.png");
    EXPECT_EQ(full.filesize, 123u);
    EXPECT_EQ(full.thumbnail, QUrl("https://x/t.png"));
    EXPECT_EQ(full.progress, std::nullopt) << "written but not read";
    EXPECT_EQ(full.mid, "m1");
    EXPECT_EQ(full.id, "m1");

    struct Case
    {
        const char *json;
        Kind failure;
    };
    // An image's filesize is a JSON number: "123" in quotes has the wrong type, while 1.5 has the
    // right type but is no whole number, hence dataCorrupted. For the url, a missing key, a null
    // and a number give three different kinds. A bad thumbnail fails the image, unlike the video
    // below.
    const Case failures[] = {
        {R"({"filename":"a.png"})", Kind::keyNotFound},
        {R"({"url":"https://x/a.png","filesize":"123"})", Kind::typeMismatch},
        {R"({"url":"https://x/a.png","filesize":1.5})", Kind::dataCorrupted},
        {R"({"url":"https://x/a.png","thumbnail":5})", Kind::typeMismatch},
        {R"({"url":7})", Kind::typeMismatch},
        {R"({"url":null})", Kind::valueNotFound},
    };
    for (const Case &c : failures)
        EXPECT_EQ(decodingFailure<ImageAttachment>(c.json), c.failure) << c.json;
}

TEST(VideoAttachment, ReadsItsKeysAndWritesAMissingLengthAsNull)
{
    const auto video = decodeJSON<VideoAttachment>(
        R"({"url":"https://x/v.mp4","length":2048,"filename":"v.mp4","mid":"v1","thumbnail":"https://x/t.png"})");
    EXPECT_EQ(video.type, AttachType::video);
    EXPECT_EQ(video.length, 2048u);
    EXPECT_EQ(video.filename, "v.mp4");
    EXPECT_EQ(video.thumbnail, QUrl("https://x/t.png"));
    EXPECT_EQ(video.id, "v1");

    // An unreadable thumbnail is dropped rather than failing the video.
    for (const char *json : {R"({"url":"https://x/v.mp4","thumbnail":5})",
             R"({"url":"https://x/v.mp4","thumbnail":"http://[::1"})"}) {
        const auto lenient = decodeJSON<VideoAttachment>(json);
        EXPECT_EQ(lenient.thumbnail, std::nullopt) << json;
    }
    // The leniency ends at the thumbnail: the url is still required, and a length given as text
    // fails.
    EXPECT_EQ(decodingFailure<VideoAttachment>(R"({"length":1})"), Kind::keyNotFound);
    EXPECT_EQ(
        decodingFailure<VideoAttachment>(R"({"url":"https://x/v.mp4","length":"1"})"), Kind::typeMismatch);

    // Two unset fields are written differently: the length as an explicit null, the thumbnail not
    // at all. Reading the null back gives an unset length again, so the value survives the round
    // trip.
    const VideoAttachment bare({.url = QUrl("https://x/v.mp4"), .filename = QStringLiteral("v.mp4")});
    const boost::json::object written = encodeJSON(bare);
    EXPECT_TRUE(written.at("length").is_null());
    EXPECT_FALSE(written.contains("thumbnail"));
    EXPECT_EQ(decodeJSON<VideoAttachment>(boost::json::serialize(written).c_str()).length, std::nullopt);
}

TEST(FileAttachment, ReadsTheSizeFromText)
{
    struct Case
    {
        const char *json;
        std::optional<quint64> size;
    };
    // A file's size travels as text. A missing or null size counts as 0, whereas text that is no
    // valid number leaves it unset without failing the file. 18446744073709551615 is the largest
    // quint64, so one more overflows and is unset as well. A sign is accepted if the value fits:
    // "+7" gives 7 and "-0" gives 0, but "-5" gives nothing. Spaces are not trimmed, as "12 "
    // shows.
    const Case cases[] = {
        {R"({"url":"https://x/f","filesize":"123"})", 123},
        {R"({"url":"https://x/f"})", 0},
        {R"({"url":"https://x/f","filesize":null})", 0},
        {R"({"url":"https://x/f","filesize":"+7"})", 7},
        {R"({"url":"https://x/f","filesize":"-0"})", 0},
        {R"({"url":"https://x/f","filesize":"18446744073709551615"})", 18446744073709551615u},
        {R"({"url":"https://x/f","filesize":"18446744073709551616"})", std::nullopt},
        {R"({"url":"https://x/f","filesize":"-5"})", std::nullopt},
        {R"({"url":"https://x/f","filesize":"abc"})", std::nullopt},
        {R"({"url":"https://x/f","filesize":"12 "})", std::nullopt},
        {R"({"url":"https://x/f","filesize":""})", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decodeJSON<FileAttachment>(c.json).filesize, c.size) << c.json;

    // The reverse of the image: here a plain JSON number is the wrong type.
    EXPECT_EQ(decodingFailure<FileAttachment>(R"({"url":"https://x/f","filesize":123})"), Kind::typeMismatch);
    EXPECT_EQ(decodingFailure<FileAttachment>(R"({"filename":"f"})"), Kind::keyNotFound);

    // Unlike an image, a file does read its progress.
    const auto file = decodeJSON<FileAttachment>(
        R"({"type":"FILE","url":"https://x/f.pdf","filename":"f.pdf","progress":100,"mid":"f1"})");
    EXPECT_EQ(file.type, AttachType::file);
    EXPECT_EQ(file.filename, "f.pdf");
    EXPECT_EQ(file.progress, 100.0);
    EXPECT_EQ(file.id, "f1");

    // The unset name is left out of the object, and the number 42 goes out as the text "42", the
    // form that decoding expects.
    const FileAttachment unnamed({.url = QUrl("https://x/f"), .filesize = 42});
    const boost::json::object written = encodeJSON(unnamed);
    EXPECT_FALSE(written.contains("filename"));
    EXPECT_EQ(written.at("filesize"), "42");
}

TEST(LocationAndContact, ReadWithDefaultsAndRoundTrip)
{
    // Nothing is required for a location; even "{}" decodes, because the class fixes the type.
    // Empty coordinates are written as an empty object and not omitted. A coordinate given as text
    // fails.
    const auto location = decodeJSON<LocationAttachment>(R"({"type":"location"})");
    EXPECT_EQ(location.title, std::nullopt);
    EXPECT_TRUE(location.coordinates.isEmpty());
    EXPECT_TRUE(isUUID(location.id));
    EXPECT_EQ(encodeJSON(location).at("coordinates"), boost::json::object());
    EXPECT_EQ(decodeJSON<LocationAttachment>("{}").type, AttachType::location);
    EXPECT_EQ(decodingFailure<LocationAttachment>(R"({"coordinates":{"lat":"55.7"}})"), Kind::typeMismatch);

    // The value passes through serialized text and not just a JSON object, so the parser is
    // covered too. The mid in the input keeps the identifier stable across both decodes, which the
    // identifier check needs.
    const auto place = decodeJSON<LocationAttachment>(
        R"({"type":"location","title":"Office","coordinates":{"lat":55.75,"long":37.61},"mid":"l1"})");
    const auto placeAgain = decodeJSON<LocationAttachment>(boost::json::serialize(encodeJSON(place)).c_str());
    EXPECT_EQ(placeAgain.title, "Office");
    EXPECT_EQ(placeAgain.coordinates.value(QStringLiteral("long")), 37.61);
    EXPECT_EQ(placeAgain.id, "l1");
    EXPECT_EQ(placeAgain, place);

    // All fields of a contact are optional, but a name that is present must be a text.
    const auto empty = decodeJSON<ContactAttachment>(R"({"type":"contact"})");
    EXPECT_EQ(empty.name, std::nullopt);
    EXPECT_EQ(empty.phone_number, std::nullopt);
    EXPECT_EQ(empty.mid, std::nullopt);
    EXPECT_TRUE(isUUID(empty.id));
    EXPECT_EQ(decodingFailure<ContactAttachment>(R"({"name":5})"), Kind::typeMismatch);

    const auto card
        = decodeJSON<ContactAttachment>(R"({"name":"Anna","phone_number":"+79990000000","mid":"c1"})");
    EXPECT_EQ(card.type, AttachType::contact);
    const auto cardAgain = decodeJSON<ContactAttachment>(boost::json::serialize(encodeJSON(card)).c_str());
    EXPECT_EQ(cardAgain.name, "Anna");
    EXPECT_EQ(cardAgain.phone_number, "+79990000000");
    EXPECT_EQ(cardAgain.id, "c1");

    // A contact built with a mid sets only its identifier: the mid field stays empty.
    const ContactAttachment built({.name = QStringLiteral("Anna"), .mid = QStringLiteral("c1")});
    // Contrast with decoding, where the mid key fills the identifier too, as `card` shows.
    EXPECT_EQ(built.id, "c1");
    EXPECT_EQ(built.mid, std::nullopt);
}

TEST(ProductAttachment, NeedsEveryTextAndItsType)
{
    const char *good
        = R"({"type":"product","urlProduct":"https://s/p","name":"Mug","price":"9 €","urlImage":"https://s/p.jpg"})";
    const auto product = decodeJSON<ProductAttachment>(good);
    EXPECT_EQ(product.type, AttachType::product);
    EXPECT_EQ(product.price, "9 €");
    EXPECT_TRUE(isUUID(product.id));
    // Six keys come from five in the input: the generated identifier is written as the mid.
    EXPECT_EQ(encodeJSON(product).size(), 6u);

    // The first object lacks the price, the second the type. Unlike a location or an image, a
    // product does not decode without its type.
    for (const char *json : {
             R"({"type":"product","urlProduct":"https://s/p","name":"Mug","urlImage":"https://s/p.jpg"})",
             R"({"urlProduct":"https://s/p","name":"Mug","price":"9","urlImage":"https://s/p.jpg"})",
         })
        EXPECT_EQ(decodingFailure<ProductAttachment>(json), Kind::keyNotFound) << json;

    // Each call makes a new identifier, so two samples can be shown side by side as different
    // products.
    const ProductAttachment sample = ProductAttachment::sample();
    EXPECT_FALSE(sample.urlProduct.isEmpty() || sample.name.isEmpty() || sample.price.isEmpty());
    EXPECT_NE(sample.id, ProductAttachment::sample().id);
}

TEST(AttachData, PicksTheKindByTypeAndLogsWhatItFound)
{
    // The optional carries the result out of the lambda, so it can be checked after the log has
    // been collected.
    std::optional<AttachData> image;
    const QStringList found
        = globalLogDuring([&] { image = wrapper(R"({"type":"image","url":"https://x/a.png"})"); }, 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->type(), AttachType::image);
    EXPECT_EQ(image->as<ImageAttachment>()->filename, "");
    // The count is asserted before the entries are indexed, since reading past the end of the list
    // is not allowed. The first entry names the type, the second shows the decoded attachment as
    // indented JSON, of which only the beginning is compared.
    ASSERT_EQ(found.size(), 2) << found.join(u'\n').toStdString();
    EXPECT_EQ(found.at(0), "Found type: image");
    EXPECT_TRUE(found.at(1).startsWith(QStringLiteral("Found image attachment: {\n  \"filename\" : \"\",")))
        << found.at(1).toStdString();

    struct Case
    {
        const char *json;
        AttachType type;
    };
    // The wrapper uses the same lenient names as AttachType: "sticker" matches no kind and is
    // decoded as a file, so it needs the keys of a file, here the url.
    const Case cases[] = {
        {R"({"type":"IMAGE","url":"https://x/a.png"})", AttachType::image},
        {R"({"type":"sticker","url":"https://x/s.webp"})", AttachType::file},
        {R"({"type":"vid","url":"https://x/v.mp4"})", AttachType::video},
        {R"({"type":"Location"})", AttachType::location},
        {R"({"type":"contact"})", AttachType::contact},
        {R"({"type":"product","urlProduct":"u","name":"n","price":"p","urlImage":"i"})", AttachType::product},
    };
    for (const Case &c : cases) {
        const AttachData data = wrapper(c.json);
        EXPECT_EQ(data.type(), c.type) << c.json;
        // The wrapper's type and that of the object it holds must agree.
        EXPECT_EQ(data.attachment()->type, c.type) << c.json;
    }

    // "sticker" is decoded as a file and fails for want of a url. The exception is caught inside
    // the lambda so that the log can still be returned; the error must be its last entry.
    const QStringList failed = globalLogDuring(
        [] { EXPECT_THROW(wrapper(R"({"type":"sticker","filename":"s.webp"})"), DecodingError); }, 2);
    ASSERT_FALSE(failed.isEmpty());
    EXPECT_TRUE(failed.last().startsWith(QStringLiteral("Error decoding AttachData: ")))
        << failed.last().toStdString();
    // The fallback to file covers unknown names only: a missing type, or one that is not a text,
    // is an error.
    EXPECT_EQ(decodingFailure<AttachData>(R"({"url":"https://x/a.png"})"), Kind::keyNotFound);
    EXPECT_EQ(decodingFailure<AttachData>(R"({"type":["image"]})"), Kind::typeMismatch);
}

TEST(AttachData, EveryKindRoundTrips)
{
    // Each object lists exactly the keys its kind writes, because the output is compared with it
    // as a whole: an extra null or a dropped key would fail. Note the size, a number for the image
    // (10) but a text for the file ("11").
    const char *objects[] = {
        R"({"type":"image","mid":"i","url":"https://x/a.png","filename":"a.png","filesize":10,"thumbnail":"https://x/t.png"})",
        R"({"type":"file","mid":"f","url":"https://x/f.pdf","filename":"f.pdf","filesize":"11","progress":100})",
        R"({"type":"video","mid":"v","url":"https://x/v.mp4","filename":"v.mp4","length":12,"thumbnail":"https://x/t.png"})",
        R"({"type":"location","mid":"l","title":"Office","coordinates":{"lat":1.5,"long":-2.25}})",
        R"({"type":"contact","mid":"c","name":"Anna","phone_number":"+7"})",
        R"({"type":"product","mid":"p","urlProduct":"https://s/p","name":"Mug","price":"9","urlImage":"https://s/i"})",
    };
    for (const char *json : objects) {
        const AttachData data = wrapper(json);
        const boost::json::object written = encodeJSON(data);
        EXPECT_EQ(written, boost::json::parse(json).as_object()) << json;
        // The second decode starts from the written text, so a value that is written in a form the
        // reader rejects is caught here.
        const AttachData again = wrapper(boost::json::serialize(written).c_str());
        EXPECT_EQ(again, data) << json;
        EXPECT_EQ(qHash(again), qHash(data)) << json;
        // The identifier is checked separately because equality can ignore it, as the next test
        // shows for images.
        EXPECT_EQ(again.attachment()->id, data.attachment()->id);
    }

    // Image progress is written but not read; a file written without a size reads back as 0.
    const AttachData image = std::make_shared<ImageAttachment>(
        ImageAttachment::Parameters {.url = QUrl("https://x/a.png"), .progress = 100});
    EXPECT_EQ(encodeJSON(image).at("progress"), 100);
    EXPECT_EQ(wrapper(boost::json::serialize(encodeJSON(image)).c_str()).as<ImageAttachment>()->progress,
        std::nullopt);
    const AttachData file
        = std::make_shared<FileAttachment>(FileAttachment::Parameters {.url = QUrl("https://x/f")});
    EXPECT_EQ(wrapper(boost::json::serialize(encodeJSON(file)).c_str()).as<FileAttachment>()->filesize, 0u);
}

// A hash container relies on this rule: equal values with different hashes could both be stored in
// one QSet.
TEST(AttachData, EqualityAndHashAgree)
{
    // Pairs equal by their kind's rule though other fields (identifiers made afresh
    // included) differ: their hashes must be equal too.
    const std::pair<AttachData, AttachData> equal[] = {
        {std::make_shared<ImageAttachment>(
             ImageAttachment::Parameters {.url = QUrl("https://x/a"), .filesize = 1}),
            std::make_shared<ImageAttachment>(
                ImageAttachment::Parameters {.url = QUrl("https://x/a"), .filesize = 2})},
        {std::make_shared<VideoAttachment>(
             VideoAttachment::Parameters {.url = QUrl("https://x/v"), .length = 1}),
            std::make_shared<VideoAttachment>(VideoAttachment::Parameters {.url = QUrl("https://x/v")})},
        {std::make_shared<FileAttachment>(
             FileAttachment::Parameters {.url = QUrl("https://x/f"), .progress = 1}),
            std::make_shared<FileAttachment>(FileAttachment::Parameters {.url = QUrl("https://x/f")})},
        {std::make_shared<ContactAttachment>(ContactAttachment::Parameters {.name = QStringLiteral("A")}),
            std::make_shared<ContactAttachment>(ContactAttachment::Parameters {.name = QStringLiteral("A")})},
        {std::make_shared<LocationAttachment>(LocationAttachment::Parameters {.title = QStringLiteral("T")}),
            std::make_shared<LocationAttachment>(
                LocationAttachment::Parameters {.title = QStringLiteral("T")})},
        {wrapper(R"({"type":"product","mid":"p","urlProduct":"u","name":"n","price":"1","urlImage":"i"})"),
            wrapper(
                R"({"type":"product","mid":"p","urlProduct":"v","name":"m","price":"2","urlImage":"j"})")},
    };
    // The image pair differs in size and generated identifier, and still counts as equal by its
    // URL. The product pair is the opposite: all its texts differ, and the shared mid "p" makes it
    // equal. A hash that included one of the ignored fields would fail here. The seed 7 is the
    // same on both sides, as hashes are comparable only under one seed.
    for (const auto &[a, b] : equal) {
        EXPECT_EQ(a, b) << toString(a.type()).toStdString();
        EXPECT_EQ(qHash(a, 7), qHash(b, 7)) << toString(a.type()).toStdString();
    }
    // The set drops the second image only if hash and equality both agree.
    EXPECT_EQ(QSet<AttachData>({equal[0].first, equal[0].second}).size(), 1);

    // Different cases never compare equal, even with one identifier.
    const AttachData image = wrapper(R"({"type":"image","mid":"same","url":"https://x/a"})");
    const AttachData file = wrapper(R"({"type":"file","mid":"same","url":"https://x/a"})");
    EXPECT_NE(image, file);
    // The contacts named "A" in the table are equal despite their generated identifiers, as
    // neither has a mid. Here each mid was read from JSON and does count, so the same name is not
    // enough.
    EXPECT_NE(wrapper(R"({"type":"contact","name":"A","mid":"1"})"),
        wrapper(R"({"type":"contact","name":"A","mid":"2"})"));
}

TEST(AttachData, WrapsTheObjectItself)
{
    // The wrapper must hold this very object and not an equal copy, so the last check compares
    // pointers.
    const auto product = std::make_shared<ProductAttachment>(ProductAttachment::sample());
    const AttachData wrapped = toAttachData(product);
    EXPECT_EQ(wrapped.type(), AttachType::product);
    EXPECT_EQ(wrapped.attachment(), product);

    const auto image
        = std::make_shared<ImageAttachment>(ImageAttachment::Parameters {.url = QUrl("file:///tmp/a")});
    const AttachData held = toAttachData(image);
    // The object is changed after it was wrapped; the new local URL is visible through `held` only
    // because both share it.
    image->setLocal(QUrl("file:///tmp/b"), 5);
    EXPECT_EQ(held.as<ImageAttachment>()->localUrl, QUrl("file:///tmp/b")) << "shared, not copied";
    EXPECT_EQ(held.as<ImageAttachment>()->url, QUrl("file:///tmp/a")) << "the stored URL stays";

    // An object of the plain base class has no kind of its own to wrap. It becomes an empty
    // contact: neither its type image nor its identifier "b" is carried over, and a new identifier
    // is made.
    const auto bare = std::make_shared<BaseAttachment>(AttachType::image, QStringLiteral("b"));
    const AttachData contact = toAttachData(bare);
    EXPECT_EQ(contact.type(), AttachType::contact);
    EXPECT_EQ(contact.as<ContactAttachment>()->name, std::nullopt);
    EXPECT_TRUE(isUUID(contact.attachment()->id));
}

TEST(Attachments, SetLocalKeepsANewNonZeroSize)
{
    struct Case
    {
        std::optional<quint64> held;
        std::optional<quint64> given;
        std::optional<quint64> kept;
    };
    // A given size replaces the held one only if it is set and not 0: 100 with 200 gives 200,
    // while 100 with 0 stays 100. With nothing held, a given 0 leaves the size unset and does not
    // store 0.
    const Case cases[] = {
        {100, 200, 200},
        {100, 0, 100},
        {100, std::nullopt, 100},
        {std::nullopt, 5, 5},
        {std::nullopt, 0, std::nullopt},
    };
    // Both objects are built anew for each row, so no size carries over from the row before. The
    // video keeps its size in `length`, and the same rule applies to it.
    for (const Case &c : cases) {
        ImageAttachment image({.url = QUrl("https://x/a"), .filesize = c.held});
        VideoAttachment video({.url = QUrl("https://x/v"), .length = c.held});
        const QStringList logged = globalLogDuring(
            [&] {
                image.setLocal(QUrl("file:///tmp/a"), c.given);
                video.setLocal(QUrl("file:///tmp/v"), c.given);
            },
            2);
        // The local file is recorded beside the original url, which must stay as it was.
        EXPECT_EQ(image.localUrl, QUrl("file:///tmp/a"));
        EXPECT_EQ(image.url, QUrl("https://x/a"));
        EXPECT_EQ(video.localUrl, QUrl("file:///tmp/v"));
        EXPECT_EQ(video.url, QUrl("https://x/v"));
        EXPECT_EQ(image.filesize, c.kept);
        EXPECT_EQ(video.length, c.kept);
        // The check does not depend on the position of the entries in the log, only on their exact
        // text.
        EXPECT_TRUE(logged.contains(QStringLiteral("ImageAttachment setLocal: file:///tmp/a")));
        EXPECT_TRUE(logged.contains(QStringLiteral("VideoAttachment setLocal: file:///tmp/v")));
    }
}
