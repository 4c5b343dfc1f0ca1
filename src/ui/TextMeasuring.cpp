/*
 * Measures text by breaking it into lines without painting it. The width, last line and line count
 * share one pass in layOut, which first resolves Markdown and line endings through layoutText.
 * textItemWidth runs a separate pass with design metrics, and hands rich text to a QTextDocument.
 * The two width functions round up, while the last line's width stays fractional.
 */
#include "ui/TextMeasuring.h"

#include "core/InlineMarkdown.h"

#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace mivora::strings {

namespace {

QString layoutText(const QString &text, bool messageUseMarkdown)
{
    QString plain = messageUseMarkdown ? InlineMarkdown::plainText(text) : text;
    // The pair goes first: replaced singly, "a\r\nb" would become three lines instead of two.
    plain.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    plain.replace(u'\n', QChar::LineSeparator);
    plain.replace(u'\r', QChar::LineSeparator);
    return plain;
}

struct Layout
{
    qreal width = 0; // widest line
    qreal lastLineWidth = 0;
    int lines = 0;
};

Layout layOut(const QString &text, qreal width, const QFont &font, bool messageUseMarkdown)
{
    Layout result;
    const QString plain = layoutText(text, messageUseMarkdown);
    // The zeros of a fresh Layout are the answer for empty text, including text that is empty once
    // its markup is gone.
    if (plain.isEmpty())
        return result;
    QTextLayout layout(plain, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The line takes its text only when given a width, so this comes before measuring, and the
        // next createLine continues where this line ended.
        line.setLineWidth(width);
        result.width = std::max(result.width, line.naturalTextWidth());
        // Overwritten on each pass, so the last line's width remains.
        result.lastLineWidth = line.naturalTextWidth();
        ++result.lines;
    }
    layout.endLayout();
    return result;
}

} // namespace

AttributedText toAttrString(const QString &text, const QFont &font, bool messageUseMarkdown)
{
    return {messageUseMarkdown ? InlineMarkdown::plainText(text) : text, font};
}

qreal width(const QString &text, qreal constrainedWidth, const QFont &font, bool messageUseMarkdown)
{
    return std::ceil(layOut(text, constrainedWidth, font, messageUseMarkdown).width);
}

qreal textItemWidth(const QString &text, qreal constrainedWidth, const QFont &font, bool rich)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    if (rich) {
        QTextDocument document;
        // A margin would take room from the lines and move their breaks.
        document.setDocumentMargin(0);
        document.setDefaultFont(font);
        document.setDefaultTextOption(option);
        document.setHtml(text);
        document.setTextWidth(constrainedWidth);
        return std::ceil(document.idealWidth());
    }
    // False keeps Markdown signs in the text, so they are measured as ordinary characters.
    QTextLayout layout(layoutText(text, false), font);
    layout.setTextOption(option);
    qreal widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(constrainedWidth);
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return std::ceil(widest);
}

qreal lastLineWidth(const QString &text, qreal labelWidth, const QFont &font, bool messageUseMarkdown)
{
    return layOut(text, labelWidth, font, messageUseMarkdown).lastLineWidth;
}

int numberOfLines(const QString &text, qreal labelWidth, const QFont &font, bool messageUseMarkdown)
{
    return layOut(text, labelWidth, font, messageUseMarkdown).lines;
}

} // namespace mivora::strings
