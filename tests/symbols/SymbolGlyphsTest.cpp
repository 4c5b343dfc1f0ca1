#include "symbols/SymbolGlyphs.h"
#include "symbols/SFSymbol.h"

#include <QFontDatabase>
#include <QRawFont>

#include <gtest/gtest.h>

using namespace mivora;

TEST(SymbolGlyphs, EveryMappedNameAndTheFallbackAreGlyphsOfTheShippedFont)
{
    const QRawFont font(QStringLiteral(":/mivora.chat.sdk/fonts/MaterialIcons-Regular.ttf"), 24);
    ASSERT_TRUE(font.isValid());
    const QStringList names = SymbolGlyphs::mappedNames();
    EXPECT_GE(names.size(), 70);
    for (const QString &name : names) {
        const QChar glyph = SymbolGlyphs::glyphFor(name);
        EXPECT_TRUE(SymbolGlyphs::isMapped(name));
        EXPECT_NE(QString(glyph), SymbolGlyphs::fallbackGlyph()) << qPrintable(name);
        EXPECT_TRUE(font.supportsCharacter(glyph)) << qPrintable(name);
    }
    EXPECT_TRUE(font.supportsCharacter(SymbolGlyphs::fallbackGlyph().at(0)));
}

TEST(SymbolGlyphs, SymbolsTheLibraryPicksItselfAreMapped)
{
    // Every document symbol, and the session fallback symbol.
    for (const char *file : {"a.doc", "a.xlsx", "a.ppt", "a.pdf", "a.txt", "a.jpg", "a.png", "a.gif", "a.mp3",
             "a.wav", "a.mov", "a.zip", "a.html", "a"}) {
        const QString name = SFSymbol::symbolForFileUrl(QUrl::fromLocalFile(QLatin1String(file))).name();
        EXPECT_TRUE(SymbolGlyphs::isMapped(name)) << qPrintable(name);
    }
    EXPECT_TRUE(SymbolGlyphs::isMapped(SFSymbol(SFSymbol::bubbleLeftAndBubbleRightFill).name()));
}

TEST(SymbolGlyphs, OtherNamesDrawTheFallback)
{
    for (const char16_t *name : {u"", u"no.such.symbol", u"Doc.fill", u"doc.fill ", u"yensign"}) {
        EXPECT_FALSE(SymbolGlyphs::isMapped(name));
        EXPECT_EQ(QString(SymbolGlyphs::glyphFor(name)), SymbolGlyphs::fallbackGlyph());
    }
}

TEST(SymbolGlyphs, FontIsRegisteredOnFirstUse)
{
    const QString family = SymbolGlyphs::fontFamily();
    EXPECT_EQ(family, QStringLiteral("Material Icons"));
    EXPECT_TRUE(QFontDatabase::families().contains(family));
}
