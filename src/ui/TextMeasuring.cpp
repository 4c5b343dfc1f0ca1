#include "ui/TextMeasuring.h"

#include "core/InlineMarkdown.h"

#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace mivora::strings {

namespace {

QString layoutText(const QString &text, bool messageUseMarkdown)
{
    QString plain = messageUseMarkdown ? InlineMarkdown::plainText(text) : text;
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
    if (plain.isEmpty())
        return result;
    QTextLayout layout(plain, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        result.width = std::max(result.width, line.naturalTextWidth());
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

qreal lastLineWidth(const QString &text, qreal labelWidth, const QFont &font, bool messageUseMarkdown)
{
    return layOut(text, labelWidth, font, messageUseMarkdown).lastLineWidth;
}

int numberOfLines(const QString &text, qreal labelWidth, const QFont &font, bool messageUseMarkdown)
{
    return layOut(text, labelWidth, font, messageUseMarkdown).lines;
}

} // namespace mivora::strings
