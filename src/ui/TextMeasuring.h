#pragma once

#include "core/Export.h"

#include <QFont>
#include <QString>

// Text measuring for labels: line breaking as the views draw it. Any thread;
// the QGuiApplication must exist.
namespace mivora::strings {

// A text in one font: what a label draws.
struct AttributedText
{
    QString text;
    QFont font;
};

// `text` (with inline Markdown read and its markup removed when
// `messageUseMarkdown`) in `font`; emphasis and links are not kept.
MIVORA_EXPORT AttributedText toAttrString(const QString &text, const QFont &font, bool messageUseMarkdown);

// The width, rounded up, of `text` laid out in `constrainedWidth` (word wrap).
MIVORA_EXPORT qreal width(
    const QString &text, qreal constrainedWidth, const QFont &font, bool messageUseMarkdown);
// The width, rounded up, of the widest line of `text` laid out in
// `constrainedWidth` as a Qt Quick Text draws it (word wrap, else anywhere;
// design metrics): rich text (the HTML subset of Text.RichText) when `rich`,
// else plain.
MIVORA_EXPORT qreal textItemWidth(const QString &text, qreal constrainedWidth, const QFont &font, bool rich);
// The width taken on the last line of `text` laid out in `labelWidth`; 0 for the
// empty text.
MIVORA_EXPORT qreal lastLineWidth(
    const QString &text, qreal labelWidth, const QFont &font, bool messageUseMarkdown);
// The number of lines of `text` laid out in `labelWidth`; 0 for the empty text.
MIVORA_EXPORT int numberOfLines(
    const QString &text, qreal labelWidth, const QFont &font, bool messageUseMarkdown);

} // namespace mivora::strings
