#pragma once

#include "core/Export.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace mivora {

// Inline Markdown (CommonMark inlines with strikethrough): emphasis, strong,
// strikethrough, code spans, links, images (their alt text), autolinks,
// backslash escapes and entity references. No block structure: line breaks and
// spaces stay as written. Markup that does not pair up stays literal text.
// Pure; any thread.
class MIVORA_EXPORT InlineMarkdown
{
public:
    enum Style : unsigned {
        plain = 0,
        emphasis = 1,
        strong = 2,
        strikethrough = 4,
        code = 8,
    };

    // A piece of text with one style.
    struct Run
    {
        QString text;
        unsigned style = plain;
        QString link; // the destination when the run is (part of) a link
        bool operator==(const Run &) const = default;
    };

    // The runs of `text`, adjacent runs of the same style and link merged.
    static QList<Run> parse(QStringView text);
    // The visible text of `text`: the runs' texts joined, markup gone.
    static QString plainText(QStringView text);
    // Rich text (Qt's HTML subset) of `text`: every character of the text
    // escaped, styles as <b>, <i>, <s> and <code>, links as <a href>; line
    // breaks and runs of spaces kept (white-space: pre-wrap).
    static QString html(QStringView text);
};

} // namespace mivora
