/*
 * Tests decoding and encoding of WidgetSettings against one complete JSON fixture. An edited case
 * goes through mutated, which changes or removes values by path, then through text and decode. The
 * result is either encoded again and compared as a JSON value, or the DecodingError is checked for
 * its kind and path. Edits write a path as messengers/0/id, while errors report messengers[0].id.
 * The expectations rest on the fixture's contents, so a change to that document can fail tests
 * here.
 */
#include "theme/WidgetSettings.h"
#include "json/Coding.h"

#include <boost/json.hpp>

#include <gtest/gtest.h>

#include <variant>

using namespace mivora;
namespace bj = boost::json;

namespace {

// Read anew on each call, so callers may edit what they get. The check on open is an EXPECT
// because ASSERT cannot be used in a function that returns a value. If the file is missing,
// parsing the empty text throws and ends the test.
bj::value fixture()
{
    QFile file(QStringLiteral(MIVORA_SOURCE_DIR "/devserver/fixtures/widget-settings.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return bj::parse(file.readAll().toStdString());
}

QByteArray text(const bj::value &value)
{
    return QByteArray::fromStdString(bj::serialize(value));
}

WidgetSettings decode(const QByteArray &json)
{
    return JSONDecoder().decode<WidgetSettings>(json);
}

// Gives a JSON value and not bytes: Boost.JSON compares objects without regard to member order, so
// the order of keys cannot fail a comparison.
bj::value encode(const WidgetSettings &settings)
{
    return JSONEncoder().encodeToValue(settings);
}

// A tag of its own, because removing a member differs from setting it to null: for a typed member
// the first gives keyNotFound, the second valueNotFound.
struct Remove
{
};
// A change at a "/"-separated path: a new value (JSON text) or the member removed.
struct Mutation
{
    const char *path;
    std::variant<const char *, Remove> change;
};

// Applies the edits in order to one copy of the fixture. For schemas/colors/0/id the loop walks to
// schemas, colors and element 0, and leaves id as the last step, to be set or removed.
bj::value mutated(std::initializer_list<Mutation> mutations)
{
    bj::value document = fixture();
    for (const Mutation &m : mutations) {
        const QStringList steps = QString::fromLatin1(m.path).split(u'/');
        bj::value *parent = &document;
        for (qsizetype i = 0; i + 1 < steps.size(); ++i) {
            const std::string step = steps.at(i).toStdString();
            // A step is read as an index only when the parent is an array. at throws when a step
            // does not exist, so a misspelt path ends the test instead of passing on an unedited
            // document.
            parent = parent->is_array() ? &parent->as_array().at(std::stoul(step))
                                        : &parent->as_object().at(step);
        }
        const std::string last = steps.last().toStdString();
        // Only members of an object can be removed. Removing one that is not there counts as a
        // failure, since the case would then test the unchanged fixture. Setting a value differs:
        // it adds a missing member to an object, as the unknown keys need, while an array element
        // must already exist.
        if (std::holds_alternative<Remove>(m.change))
            EXPECT_TRUE(parent->as_object().erase(last)) << m.path;
        else if (parent->is_array())
            parent->as_array().at(std::stoul(last)) = bj::parse(std::get<const char *>(m.change));
        else
            parent->as_object()[last] = bj::parse(std::get<const char *>(m.change));
    }
    return document;
}

// The path of a failure; for a missing key, with the key at its end.
QString failurePath(const DecodingError &error)
{
    // codingPath stops at the object that lacks the key: when name is missing, it ends at
    // schemas.colors[1], and appending the key gives schemas.colors[1].name.
    CodingPath path = error.codingPath();
    if (error.kind() == DecodingError::Kind::keyNotFound && error.key())
        path.append(*error.key());
    return pathText(path);
}

} // namespace

TEST(WidgetSettings, completeDocumentRoundTripsWithEveryKey)
{
    const bj::value document = fixture();
    const WidgetSettings settings = decode(text(document));
    EXPECT_EQ(settings.messengers.size(), 2);
    // Some fields are read directly, because the comparison below would also pass if two fields of
    // one type had their keys swapped in both decoding and encoding.
    EXPECT_EQ(settings.messengers.at(1).visible, false);
    EXPECT_EQ(settings.modules.chat.corner.pager.mainPage.newConversationWidget.themes.at(1).threadId,
        "thread-account");
    EXPECT_EQ(settings.modules.linker.standalone.widget.width, "100%");
    EXPECT_EQ(settings.schemas.colors.at(1).colors.size(), 3);
    EXPECT_EQ(settings.schemas.colors.at(1).id, 2);

    // Every key written back, dynamic values as they were read.
    const bj::value encoded = encode(settings);
    EXPECT_EQ(encoded, document) << bj::serialize(encoded);
    // The library must also be able to read its own output and write the same again.
    EXPECT_EQ(encode(decode(text(encoded))), encoded);
}

TEST(WidgetSettings, acceptsWhatTheFieldTypesAllowAndDropsUnknownNames)
{
    struct Case
    {
        const char *name;
        std::initializer_list<Mutation> mutations;
    };
    // Whether a key is known depends on its place: height is dropped in the linker's corner
    // widget, but the failure table below shows it checked as a number in the standalone one. An
    // id of 1.0 is accepted as the whole number 1.
    const Case cases[] = {
        {"extra keys at several depths",
            {{"unknown", "1"}, {"modules/chat/corner/pager/extra", R"({"a":[1]})"},
                {"modules/linker/corner/widget/height", "480"},
                {"modules/linker/corner/widget/startText", R"("x")"},
                {"modules/chat/embedded/toggler", R"({"shape":"circle","text":"Chat"})"},
                {"schemas/colors/1/extra", "null"}}},
        {"whole number with a fraction part", {{"schemas/colors/0/id", "1.0"}}},
    };
    // The unedited fixture after one round trip. Equality with it shows that the extra keys were
    // ignored and not written back.
    const bj::value clean = encode(decode(text(fixture())));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encode(decode(text(mutated(c.mutations)))), clean);
    }

    // Empty lists and every kind of dynamic value are kept as they stand.
    const bj::value kept = mutated({{"messengers", "[]"}, {"schemas/colors", "[]"},
        {"modules/chat/corner/pager/mainPage/newConversationWidget/themes", "[]"},
        {"modules/chat/corner/companyLogo", R"({"url":"x","sizes":[1,2]})"},
        {"modules/chat/embedded/companyLogo", "null"}, {"modules/linker/web/companyLogo", "42"},
        {"modules/chat/corner/pager/mainPage/welcomeWidget/logo", R"("logo.png")"},
        {"modules/chat/corner/invitation/items", R"([1,"two",null,{"three":[3]},[]])"}});
    // Compared with the edited document and not with clean, since these values must survive. That
    // includes the null for companyLogo, which counts there as a value and not as a missing one.
    EXPECT_EQ(encode(decode(text(kept))), kept);
}

TEST(WidgetSettings, failuresNameTheirKindAndPath)
{
    using enum DecodingError::Kind;
    const Remove removed;
    struct Case
    {
        std::initializer_list<Mutation> mutations;
        DecodingError::Kind kind;
        const char *path;
    };
    // Types are not converted: 1 and "true" are no booleans, and "2" is no number. A number that
    // does not fit its field is dataCorrupted: 2.5 has a fraction, and 9223372036854775808 is one
    // more than a signed 64-bit integer can hold. With several failures, messengers is met before
    // modules and schemas, and chat before linker.
    const Case cases[] = {
        {{{"schemas", removed}}, keyNotFound, "schemas"},
        {{{"messengers", removed}, {"modules", removed}}, keyNotFound, "messengers"},
        {{{"messengers", "null"}}, valueNotFound, "messengers"},
        {{{"modules", R"("chat")"}}, typeMismatch, "modules"},
        {{{"modules/chat", "[]"}}, typeMismatch, "modules.chat"},
        {{{"messengers/0/id", "5"}}, typeMismatch, "messengers[0].id"},
        {{{"messengers/1/visible", "1"}}, typeMismatch, "messengers[1].visible"},
        {{{"messengers/1/visible", R"("true")"}}, typeMismatch, "messengers[1].visible"},
        {{{"messengers/1", "null"}}, valueNotFound, "messengers[1]"},
        {{{"schemas/colors/0/id", "2.5"}}, dataCorrupted, "schemas.colors[0].id"},
        {{{"schemas/colors/0/id", "9223372036854775808"}}, dataCorrupted, "schemas.colors[0].id"},
        {{{"schemas/colors/0/id", R"("2")"}}, typeMismatch, "schemas.colors[0].id"},
        {{{"schemas/colors/1/name", removed}}, keyNotFound, "schemas.colors[1].name"},
        {{{"schemas/colors/0/colors/1", "7"}}, typeMismatch, "schemas.colors[0].colors[1]"},
        {{{"modules/chat/corner/companyLogo", removed}}, keyNotFound, "modules.chat.corner.companyLogo"},
        {{{"modules/chat/corner/invitation/items", "null"}}, valueNotFound,
            "modules.chat.corner.invitation.items"},
        {{{"modules/chat/corner/textSize", "14"}}, typeMismatch, "modules.chat.corner.textSize"},
        {{{"modules/chat/corner/fontSize", R"("14")"}}, typeMismatch, "modules.chat.corner.fontSize"},
        {{{"modules/chat/corner/customCSS", "null"}}, valueNotFound, "modules.chat.corner.customCSS"},
        {{{"modules/chat/corner/pager/mainPage/newConversationWidget/themes/0/threadId", removed}},
            keyNotFound, "modules.chat.corner.pager.mainPage.newConversationWidget.themes[0].threadId"},
        {{{"modules/chat/corner/pager/mainPage/newConversationWidget/themes/1/threadId", "7"}}, typeMismatch,
            "modules.chat.corner.pager.mainPage.newConversationWidget.themes[1].threadId"},
        {{{"modules/chat/embedded/header", "{}"}}, keyNotFound, "modules.chat.embedded.header.enable"},
        {{{"modules/chat/embedded/header", R"("Support")"}}, typeMismatch, "modules.chat.embedded.header"},
        {{{"modules/linker/standalone/widget/width", "300"}}, typeMismatch,
            "modules.linker.standalone.widget.width"},
        {{{"modules/linker/standalone/widget/height", R"("480")"}}, typeMismatch,
            "modules.linker.standalone.widget.height"},
        {{{"modules/linker/corner/switcher/edgeOffset", removed}}, keyNotFound,
            "modules.linker.corner.switcher.edgeOffset"},
        {{{"modules/linker/web", removed}}, keyNotFound, "modules.linker.web"},
        {{{"modules/linker/web/companyLogo", removed}}, keyNotFound, "modules.linker.web.companyLogo"},
        // The first failure in key order, depth first, is the one reported.
        {{{"schemas/colors/0/name", removed}, {"modules/chat/corner/allowAutoOpen", removed},
             {"messengers/1/link", "0"}},
            typeMismatch, "messengers[1].link"},
        {{{"modules/linker/corner/themeId", "1.5"}, {"modules/chat/embedded/themeId", R"("1")"}},
            typeMismatch, "modules.chat.embedded.themeId"},
    };
    for (const Case &c : cases) {
        const QByteArray json = text(mutated(c.mutations));
        SCOPED_TRACE(c.path);
        try {
            decode(json);
            ADD_FAILURE() << "decoded";
        } catch (const DecodingError &error) {
            EXPECT_EQ(error.kind(), c.kind) << error.debugDescription().toStdString();
            // The kind alone would also match if some other member had failed first, so the path
            // is compared too.
            EXPECT_EQ(failurePath(error), QString::fromLatin1(c.path));
        }
    }
}

TEST(WidgetSettings, bodyThatIsNoDocumentFails)
{
    // The first two are valid JSON with the wrong value at the top, and null has a kind of its
    // own. The last two are no JSON at all, so they fail in parsing, before a field is looked at.
    const std::pair<const char *, DecodingError::Kind> cases[] = {
        {"[]", DecodingError::Kind::typeMismatch},
        {"null", DecodingError::Kind::valueNotFound},
        {"<html>", DecodingError::Kind::dataCorrupted},
        {"", DecodingError::Kind::dataCorrupted},
    };
    for (const auto &[body, kind] : cases) {
        SCOPED_TRACE(body);
        try {
            decode(QByteArray(body));
            ADD_FAILURE() << "decoded";
        } catch (const DecodingError &error) {
            EXPECT_EQ(error.kind(), kind);
        }
    }
}
