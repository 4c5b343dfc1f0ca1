/*
 * Checks how text with optional markup becomes plain text with a font, and how its width, line
 * count and last line are measured. Expected widths come from QFontMetricsF on the same font
 * rather than from fixed pixel numbers.
 */
#include "ui/TextMeasuring.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

using namespace mivora;

TEST(TextMeasuring, AttributedTextAndMeasuring)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    const auto marked = strings::toAttrString(QStringLiteral("**word**"), font, true);
    EXPECT_EQ(marked.text, u"word");
    EXPECT_EQ(marked.font, font);
    // The bold markers are removed without making the font bold, so the text is measured in the
    // regular weight.
    EXPECT_FALSE(marked.font.bold());
    EXPECT_EQ(strings::toAttrString(QStringLiteral("**word**"), font, false).text, u"**word**");

    const QFontMetricsF metrics(font);
    const qreal word = metrics.horizontalAdvance(QStringLiteral("word"));
    EXPECT_EQ(strings::width(QStringLiteral("**word**"), 1000, font, true), std::ceil(word));
    EXPECT_GT(strings::width(QStringLiteral("**word**"), 1000, font, false), std::ceil(word));
    EXPECT_EQ(strings::numberOfLines(QStringLiteral("word"), 1000, font, false), 1);
    // "\r\n" counts as one break, giving three lines rather than four.
    EXPECT_EQ(strings::numberOfLines(QStringLiteral("a\nb\r\nc"), 1000, font, false), 3);
    EXPECT_EQ(strings::numberOfLines(QString(), 1000, font, false), 0);

    // Wrapping at word boundaries: three words in a width for two.
    const QString three = QStringLiteral("word word word");
    // The extra pixel keeps rounding from pushing the second word onto the next line.
    const qreal twoWords = metrics.horizontalAdvance(QStringLiteral("word word")) + 1;
    EXPECT_EQ(strings::numberOfLines(three, twoWords, font, false), 2);
    EXPECT_LE(strings::width(three, twoWords, font, false), std::ceil(twoWords));
    EXPECT_NEAR(strings::lastLineWidth(three, twoWords, font, false), word, 0.5);
    // A word longer than the width breaks anywhere.
    EXPECT_GT(strings::numberOfLines(QString(40, u'w'), word, font, false), 5);
    EXPECT_EQ(strings::lastLineWidth(QString(), 100, font, false), 0);
}
