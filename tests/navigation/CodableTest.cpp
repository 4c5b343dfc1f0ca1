/*
 * Checks the JSON form of a navigation path: a flat array that alternates a type name with the
 * element's value, itself encoded as JSON text. A path is written through codable(), which is
 * empty when an element has no coding, and is read back by building a path from the decoded
 * representation. Tests call registerTestScreens() first so that the name "Screen" can be
 * resolved. Failures are checked by the kind and description of the error thrown.
 */
#include "NavigationTestSupport.h"
#include "navigation/LocalDestinationID.h"
#include "navigation/NavigationPath.h"
#include "json/CodingError.h"

#include <gtest/gtest.h>

#include <QPointF>

using namespace mivora;
using namespace mivora::test;

namespace {

using Codable = NBNavigationPath::CodableRepresentation;

QByteArray encoded(const NBNavigationPath &path)
{
    // The optional is dereferenced unchecked, so callers must pass a path whose elements all have
    // a coding.
    return JSONEncoder().encode(*path.codable());
}

NBNavigationPath decoded(const QByteArray &json)
{
    return NBNavigationPath(JSONDecoder().decode<Codable>(json));
}

} // namespace

TEST(NavigationPathCodable, encodesTopFirstAndDecodesInPathOrder)
{
    registerTestScreens();
    const NBNavigationPath path(variants({1, QStringLiteral("a/b")}));
    const QByteArray json = encoded(path);
    // The last element is the top and comes first. The text is encoded twice: a/b becomes "a\/b"
    // with its slash escaped, and the quotes and the backslash are then escaped again inside the
    // outer string.
    EXPECT_EQ(json, R"(["String","\"a\\\/b\"","Int","1"])");
    EXPECT_EQ(decoded(json), path);

    const NBNavigationPath screens(variants({QVariant::fromValue(Screen {7, "Чат"}), true, 2.5}));
    EXPECT_EQ(encoded(screens), R"(["Double","2.5","Bool","true","Screen","{\"id\":7,\"title\":\"Чат\"}"])");
    EXPECT_EQ(decoded(encoded(screens)), screens);

    EXPECT_EQ(encoded(NBNavigationPath()), "[]");
    EXPECT_TRUE(decoded("[]").isEmpty());
    EXPECT_EQ(*path.codable(), *NBNavigationPath(variants({1, QStringLiteral("a/b")})).codable());
    EXPECT_NE(*path.codable(), *NBNavigationPath(variants({1})).codable());
}

TEST(NavigationPathCodable, pathsWithElementsWithoutCodingHaveNoRepresentation)
{
    registerTestScreens();
    Card card;
    // One element without a coding is enough to leave the whole path without a representation,
    // though the 1 beside it could be encoded.
    EXPECT_FALSE(NBNavigationPath(variants({1, QVariant::fromValue(&card)})).codable());
    EXPECT_FALSE(NBNavigationPath(variants({QVariant::fromValue(LocalDestinationID::random())})).codable());
    EXPECT_FALSE(NBNavigationPath(variants({QVariant(QPointF(1, 2))})).codable());

    // Built by hand, such a representation fails to encode and equals nothing.
    const Codable byHand {variants({QVariant::fromValue(LocalDestinationID::random())})};
    try {
        JSONEncoder().encode(byHand);
        FAIL() << "encoded";
    } catch (const EncodingError &error) {
        EXPECT_EQ(error.debugDescription(), "Unable to create '_mangledTypeName' from LocalDestinationID");
    }
    EXPECT_NE(byHand, byHand);
}

TEST(NavigationPathCodable, decodingFailsForUnknownOrUncodableTypesAndMissingTexts)
{
    registerTestScreens();
    struct Case
    {
        const char *json;
        DecodingError::Kind kind;
        const char *description;
    };
    // Elements are found by their registered name, so the qualified C++ name fails although
    // "Screen" would work. A lone "Int" lacks its value text; a bare 1 is not a text; and "\"x\""
    // is a text whose JSON is not an integer.
    const Case cases[] = {
        {R"(["Nope","1"])", DecodingError::Kind::dataCorrupted, "Cannot instantiate type from name 'Nope'."},
        {R"(["mivora::test::Screen","{}"])", DecodingError::Kind::dataCorrupted,
            "Cannot instantiate type from name 'mivora::test::Screen'."},
        {R"(["LocalDestinationID","{}"])", DecodingError::Kind::dataCorrupted,
            "LocalDestinationID does not conform to Codable."},
        {R"(["Int"])", DecodingError::Kind::valueNotFound, nullptr},
        {R"(["Int",1])", DecodingError::Kind::typeMismatch, nullptr},
        {R"(["Int","\"x\""])", DecodingError::Kind::typeMismatch, nullptr},
    };
    for (const Case &c : cases) {
        try {
            decoded(c.json);
            ADD_FAILURE() << c.json << " decoded";
        } catch (const DecodingError &error) {
            EXPECT_EQ(error.kind(), c.kind) << c.json;
            // A null description means that the kind alone is checked.
            if (c.description) {
                EXPECT_EQ(error.debugDescription(), c.description) << c.json;
            }
        }
    }
}
