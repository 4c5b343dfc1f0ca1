/*
 * Turns inline Markdown into a flat list of styled text runs, and renders that list as plain text
 * or as HTML. The parser walks the text once from left to right, gathering ordinary characters in
 * a pending string and appending nodes for code spans, links, brackets and emphasis marks.
 * Emphasis is settled later, by pairing the recorded delimiter runs: inside a link when its
 * bracket closes, and for the rest at the end of the text. The delimiter and bracket lists refer
 * to nodes by index, so nodes are only ever appended, never removed or reordered. Syntax that does
 * not match stays in the output as literal text.
 */
#include "core/InlineMarkdown.h"

#include <QHash>

#include <vector>

namespace mivora {

namespace {

// A piece of output text, or a run of delimiters whose unused characters are printed literally.
struct Node
{
    QString text;
    unsigned style = InlineMarkdown::plain;
    QString link;
    // A run of *, _ or ~ that may open or close emphasis.
    bool isDelimiter = false;
    QChar delimiter;
    // Characters not yet used by a pair; what is left at the end is printed.
    int count = 0;
    // The length as written. The multiple-of-three test in processEmphasis needs it after `count`
    // has shrunk.
    int originalCount = 0;
    bool canOpen = false;
    bool canClose = false;
};

// An opening bracket still waiting for its "]". It stays literal text unless a link destination
// follows that "]".
struct Bracket
{
    int node; // the "[" or "![" node
    bool image;
    // Cleared once a link has been completed inside this bracket; its "]" is then literal.
    bool active = true;
};

bool isAsciiPunctuation(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x60)
        || (u >= 0x7B && u <= 0x7E);
}

// Symbols count as punctuation too, so a currency sign next to a "*" influences whether it can
// open or close.
bool isPunctuation(QChar c)
{
    return isAsciiPunctuation(c) || c.isPunct() || c.isSymbol();
}

// The text for an entity name given without "&" and ";", or an empty string when it is unknown,
// which makes the caller keep the source as it stands.
QString decodeEntity(QStringView name)
{
    static const QHash<QString, QString> named = {
        {QStringLiteral("amp"), QStringLiteral("&")},
        {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},
        {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},
        {QStringLiteral("nbsp"), QString(QChar(0xA0))},
        {QStringLiteral("copy"), QString(QChar(0xA9))},
        {QStringLiteral("reg"), QString(QChar(0xAE))},
        {QStringLiteral("hellip"), QString(QChar(0x2026))},
        {QStringLiteral("mdash"), QString(QChar(0x2014))},
        {QStringLiteral("ndash"), QString(QChar(0x2013))},
        {QStringLiteral("laquo"), QString(QChar(0xAB))},
        {QStringLiteral("raquo"), QString(QChar(0xBB))},
    };
    if (name.startsWith(u'#')) {
        bool ok = false;
        // "#x41" is read as hexadecimal 41 and "#65" as decimal 65; both give "A".
        const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
        const QStringView digits = name.mid(hex ? 2 : 1);
        if (digits.isEmpty() || digits.size() > (hex ? 6 : 7))
            return {};
        uint code = digits.toUInt(&ok, hex ? 16 : 10);
        if (!ok)
            return {};
        // Zero, surrogates and values beyond the Unicode range are not characters, so the
        // replacement character stands in for them.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            code = 0xFFFD;
        const char32_t c = code;
        // A code point above 0xFFFF becomes two UTF-16 units here, which a single QChar could not
        // hold.
        return QString::fromUcs4(&c, 1);
    }
    return named.value(name.toString());
}

// Holds the state of one parse. run() appends to the members without resetting them, so an object
// serves one call, and the viewed text must outlive it.
class Parser
{
public:
    explicit Parser(QStringView text)
        : m_text(text)
    { }

    QList<InlineMarkdown::Run> run()
    {
        const qsizetype n = m_text.size();
        qsizetype i = 0;
        while (i < n) {
            const QChar c = m_text[i];
            switch (c.unicode()) {
            case u'\\':
                // The escaped character goes straight to the pending text, so "\*" never reaches
                // the delimiter code. An escaped newline stays as a newline without its backslash;
                // before other characters the backslash is literal.
                if (i + 1 < n && (isAsciiPunctuation(m_text[i + 1]) || m_text[i + 1] == u'\n')) {
                    m_pending += m_text[i + 1];
                    i += 2;
                    continue;
                }
                break;
            case u'`':
                // codeSpan, autolink and entity return the start position when they match nothing,
                // so only a larger value means that input was consumed.
                if (const qsizetype end = codeSpan(i); end > i) {
                    i = end;
                    continue;
                }
                // An unmatched backtick run is literal as a whole.
                while (i < n && m_text[i] == u'`')
                    m_pending += m_text[i++];
                continue;
            case u'*':
            case u'_':
            case u'~':
                i = delimiterRun(i);
                continue;
            case u'!':
                if (i + 1 < n && m_text[i + 1] == u'[') {
                    openBracket(QStringLiteral("!["), true);
                    i += 2;
                    continue;
                }
                break;
            case u'[':
                openBracket(QStringLiteral("["), false);
                ++i;
                continue;
            case u']':
                i = closeBracket(i);
                continue;
            case u'<':
                if (const qsizetype end = autolink(i); end > i) {
                    i = end;
                    continue;
                }
                break;
            case u'&':
                if (const qsizetype end = entity(i); end > i) {
                    i = end;
                    continue;
                }
                break;
            default:
                break;
            }
            m_pending += c;
            ++i;
        }
        // Text after the last construct is still pending here and would be missing from the result
        // without this flush.
        flush();
        // Node indexes start at 0, so -1 covers every delimiter still listed.
        processEmphasis(-1);
        return runs();
    }

private:
    void flush()
    {
        if (m_pending.isEmpty())
            return;
        Node node;
        node.text = m_pending;
        m_nodes.push_back(std::move(node));
        m_pending.clear();
    }

    // Appends a node and returns its index. Pending text is flushed first because it came earlier
    // in the source; otherwise the output order would change.
    int push(Node node)
    {
        flush();
        m_nodes.push_back(std::move(node));
        return int(m_nodes.size()) - 1;
    }

    // A code span starting at `start`; the position after it, or `start`.
    qsizetype codeSpan(qsizetype start)
    {
        const qsizetype n = m_text.size();
        qsizetype i = start;
        while (i < n && m_text[i] == u'`')
            ++i;
        // Only a run of exactly this width closes the span, so a span opened with two backticks
        // may contain a single one.
        const qsizetype width = i - start;
        for (qsizetype j = i; j < n;) {
            if (m_text[j] != u'`') {
                ++j;
                continue;
            }
            qsizetype k = j;
            while (k < n && m_text[k] == u'`')
                ++k;
            if (k - j == width) {
                QString content = m_text.mid(i, j - i).toString();
                content.replace(u'\n', u' ');
                // One space is removed from each side, which lets the content begin or end with a
                // backtick. Content made only of spaces keeps them all.
                if (content.size() >= 2 && content.startsWith(u' ') && content.endsWith(u' ')
                    && !content.trimmed().isEmpty())
                    content = content.mid(1, content.size() - 2);
                Node node;
                node.text = content;
                node.style = InlineMarkdown::code;
                push(std::move(node));
                return k;
            }
            // A run of another width is content and is skipped whole, so that part of it cannot be
            // taken for the closing run.
            j = k;
        }
        return start;
    }

    // Records a run of equal marks and decides from its neighbours whether it may open or close
    // emphasis. Pairing waits until processEmphasis.
    qsizetype delimiterRun(qsizetype start)
    {
        const qsizetype n = m_text.size();
        const QChar c = m_text[start];
        qsizetype i = start;
        while (i < n && m_text[i] == c)
            ++i;
        // The edges of the text count as spaces, so a run at the very start can open and one at
        // the very end can close.
        const QChar before = start > 0 ? m_text[start - 1] : QChar(u' ');
        const QChar after = i < n ? m_text[i] : QChar(u' ');
        const bool afterSpace = after.isSpace();
        const bool beforeSpace = before.isSpace();
        const bool afterPunct = isPunctuation(after);
        const bool beforePunct = isPunctuation(before);
        // A run can open when text follows it directly. If punctuation follows, the run must also
        // have a space or punctuation before it. The next line mirrors this for closing.
        const bool left = !afterSpace && (!afterPunct || beforeSpace || beforePunct);
        const bool right = !beforeSpace && (!beforePunct || afterSpace || afterPunct);
        Node node;
        node.isDelimiter = true;
        node.delimiter = c;
        node.count = node.originalCount = int(i - start);
        // Underscores inside a word do nothing: in "snake_case" the mark touches letters on both
        // sides, so left and right are both true and it can neither open nor close. A "*" in the
        // same place could do both.
        if (c == u'_') {
            node.canOpen = left && (!right || beforePunct);
            node.canClose = right && (!left || afterPunct);
        } else {
            node.canOpen = left;
            node.canClose = right;
        }
        if (c == u'~' && node.count > 2) {
            // Three or more tildes never strike through.
            node.canOpen = node.canClose = false;
        }
        m_delimiters.push_back(push(std::move(node)));
        return i;
    }

    void openBracket(const QString &text, bool image)
    {
        Node node;
        node.text = text;
        const int index = push(std::move(node));
        m_brackets.push_back({index, image});
    }

    // Handles the "]" at `at` and returns where to go on. When no link results, only the "]" is
    // consumed, so a following "(" is read again as ordinary text.
    qsizetype closeBracket(qsizetype at)
    {
        if (m_brackets.empty()) {
            m_pending += u']';
            return at + 1;
        }
        const Bracket opener = m_brackets.back();
        // The opener is removed whether or not a link follows, so a later "]" pairs with the next
        // bracket out.
        m_brackets.pop_back();
        QString destination;
        const qsizetype end = opener.active ? inlineLink(at + 1, destination) : -1;
        if (end < 0) {
            m_pending += u']';
            return at + 1;
        }
        // The label's last text may still be pending; it has to be a node before the loop below
        // can give it the link.
        flush();
        // Settles emphasis within the label and drops its leftover delimiters, so marks inside
        // cannot pair with marks outside. In "*a [b*](u)" both stars stay literal.
        processEmphasis(opener.node);
        // Nodes that already have a link keep it. An image's destination is discarded and its
        // label stays as text, so in "[![x](i)](u)" the "x" ends up linked to "u".
        for (size_t k = size_t(opener.node) + 1; k < m_nodes.size(); ++k) {
            if (!opener.image && m_nodes[k].link.isEmpty())
                m_nodes[k].link = destination;
        }
        // The bracket has done its work; runs() skips nodes with empty text.
        m_nodes[size_t(opener.node)].text.clear();
        if (!opener.image) {
            // No links inside links.
            for (Bracket &b : m_brackets) {
                if (!b.image)
                    b.active = false;
            }
        }
        return end;
    }

    // "(destination "title")" at `start`; the position after it, or -1.
    qsizetype inlineLink(qsizetype start, QString &destination)
    {
        const qsizetype n = m_text.size();
        qsizetype i = start;
        if (i >= n || m_text[i] != u'(')
            return -1;
        ++i;
        auto skipSpace = [&] {
            while (i < n && m_text[i].isSpace())
                ++i;
        };
        skipSpace();
        // In angle brackets the destination may contain spaces, but no line break or unescaped
        // "<".
        if (i < n && m_text[i] == u'<') {
            ++i;
            while (i < n && m_text[i] != u'>') {
                if (m_text[i] == u'\n' || m_text[i] == u'<')
                    return -1;
                if (m_text[i] == u'\\' && i + 1 < n && isAsciiPunctuation(m_text[i + 1]))
                    ++i;
                destination += m_text[i++];
            }
            if (i >= n)
                return -1;
            ++i;
        } else {
            // Parentheses may nest: "(a(b)c)" gives "a(b)c", because the first ")" brings the
            // depth back to 0 and the second, met at depth 0, ends the destination.
            int depth = 0;
            while (i < n && !m_text[i].isSpace() && m_text[i].unicode() >= 0x20) {
                const QChar c = m_text[i];
                if (c == u'\\' && i + 1 < n && isAsciiPunctuation(m_text[i + 1])) {
                    destination += m_text[i + 1];
                    i += 2;
                    continue;
                }
                if (c == u'(') {
                    ++depth;
                } else if (c == u')') {
                    if (depth == 0)
                        break;
                    --depth;
                }
                destination += c;
                ++i;
            }
            if (depth != 0)
                return -1;
        }
        const qsizetype beforeSpace = i;
        skipSpace();
        // A title needs white space before it. It is checked for its closing mark and then
        // dropped, since a run has no place for it.
        if (i < n && i > beforeSpace && (m_text[i] == u'"' || m_text[i] == u'\'' || m_text[i] == u'(')) {
            const QChar close = m_text[i] == u'(' ? QChar(u')') : m_text[i];
            ++i;
            while (i < n && m_text[i] != close) {
                if (m_text[i] == u'\\' && i + 1 < n)
                    ++i;
                ++i;
            }
            if (i >= n)
                return -1;
            ++i;
            skipSpace();
        }
        if (i >= n || m_text[i] != u')')
            return -1;
        return i + 1;
    }

    // Reads a URI or e-mail address in angle brackets. Its characters are taken as written, so
    // marks inside it neither escape nor emphasise.
    qsizetype autolink(qsizetype start)
    {
        const qsizetype n = m_text.size();
        qsizetype i = start + 1;
        auto isAsciiAlpha = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
        auto isAsciiAlnum = [&](QChar c) { return isAsciiAlpha(c) || (c >= u'0' && c <= u'9'); };
        // URI: scheme ":" then no spaces, "<" or ">".
        if (i < n && isAsciiAlpha(m_text[i])) {
            qsizetype j = i + 1;
            while (j < n
                && (isAsciiAlnum(m_text[j]) || m_text[j] == u'+' || m_text[j] == u'.' || m_text[j] == u'-'))
                ++j;
            // The scheme must have 2 to 32 characters. On failure the same text is tried as an
            // e-mail address from the start.
            if (j < n && m_text[j] == u':' && j - i >= 2 && j - i <= 32) {
                qsizetype k = j + 1;
                while (k < n && m_text[k] != u'>' && m_text[k] != u'<' && !m_text[k].isSpace()
                    && m_text[k].unicode() >= 0x20)
                    ++k;
                if (k < n && m_text[k] == u'>') {
                    Node node;
                    node.text = m_text.mid(i, k - i).toString();
                    node.link = node.text;
                    push(std::move(node));
                    return k + 1;
                }
            }
        }
        // E-mail address.
        qsizetype k = i;
        const QStringView localChars = u".!#$%&'*+/=?^_`{|}~-";
        while (k < n && (isAsciiAlnum(m_text[k]) || localChars.contains(m_text[k])))
            ++k;
        if (k == i || k >= n || m_text[k] != u'@')
            return start;
        qsizetype d = k + 1;
        while (d < n && (isAsciiAlnum(m_text[d]) || m_text[d] == u'-' || m_text[d] == u'.'))
            ++d;
        if (d == k + 1 || d >= n || m_text[d] != u'>')
            return start;
        Node node;
        node.text = m_text.mid(i, d - i).toString();
        // Only the link gets the prefix; the visible text remains the bare address.
        node.link = QStringLiteral("mailto:") + node.text;
        push(std::move(node));
        return d + 1;
    }

    qsizetype entity(qsizetype start)
    {
        const qsizetype n = m_text.size();
        qsizetype i = start + 1;
        // At most 32 characters are examined, so a stray "&" does not cause a scan of the
        // remaining text.
        while (i < n && i - start <= 32 && (m_text[i].isLetterOrNumber() || m_text[i] == u'#')
            && m_text[i].unicode() < 0x80)
            ++i;
        if (i >= n || m_text[i] != u';' || i == start + 1)
            return start;
        const QString decoded = decodeEntity(m_text.mid(start + 1, i - start - 1));
        if (decoded.isEmpty())
            return start;
        // Decoded text joins the pending text and is not parsed again, so "&#42;" gives a "*" that
        // cannot start emphasis.
        m_pending += decoded;
        return i + 1;
    }

    // Pairs the delimiter runs that follow node `bottom`, styles the nodes
    // between each pair, and drops those runs from the delimiter list.
    void processEmphasis(int bottom)
    {
        size_t first = 0;
        // Delimiter indexes ascend, so the runs up to `bottom` are at the front; they are left for
        // a later call.
        while (first < m_delimiters.size() && m_delimiters[first] <= bottom)
            ++first;
        size_t c = first;
        while (c < m_delimiters.size()) {
            Node &closer = m_nodes[size_t(m_delimiters[c])];
            if (!closer.canClose || closer.count == 0) {
                ++c;
                continue;
            }
            std::optional<size_t> found;
            // Searches backwards, so a closer pairs with the nearest opener that fits.
            for (size_t o = c; o-- > first;) {
                const Node &opener = m_nodes[size_t(m_delimiters[o])];
                if (opener.delimiter != closer.delimiter || !opener.canOpen || opener.count == 0)
                    continue;
                if (closer.delimiter == u'~') {
                    // Tildes pair only with a run of the same length, and are then used up whole.
                    if (opener.count != closer.count)
                        continue;
                } else if ((opener.canClose || closer.canOpen)
                    && (opener.originalCount + closer.originalCount) % 3 == 0
                    && !(opener.originalCount % 3 == 0 && closer.originalCount % 3 == 0)) {
                    // Keeps runs of unequal length from pairing wrongly when one could both open
                    // and close. In "*a**b*" the lengths 1 and 2 add up to 3, so the middle run is
                    // passed over and the outer stars emphasise "a**b".
                    continue;
                }
                found = o;
                break;
            }
            if (!found) {
                ++c;
                continue;
            }
            const size_t o = *found;
            Node &opener = m_nodes[size_t(m_delimiters[o])];
            int use;
            unsigned style;
            if (closer.delimiter == u'~') {
                use = closer.count;
                style = InlineMarkdown::strikethrough;
            } else {
                // Two characters from each side make strong, one makes emphasis. "***a***" pairs
                // twice: first 2 for strong, then the remaining 1 for emphasis.
                use = closer.count >= 2 && opener.count >= 2 ? 2 : 1;
                style = use == 2 ? InlineMarkdown::strong : InlineMarkdown::emphasis;
            }
            // Styles are added with "or", so nested pairs build up on the same node. Delimiter
            // nodes in between are styled too, as their unused characters may be printed.
            for (int k = m_delimiters[o] + 1; k < m_delimiters[c]; ++k)
                m_nodes[size_t(k)].style |= style;
            opener.count -= use;
            closer.count -= use;
            // Runs between the pair can no longer pair up.
            m_delimiters.erase(m_delimiters.begin() + qsizetype(o) + 1, m_delimiters.begin() + qsizetype(c));
            // The erase moved the closer to just after the opener. It is tried again while it has
            // characters left; once used up it is erased, and `c` then points at the next run.
            c = o + 1;
            if (opener.count == 0) {
                m_delimiters.erase(m_delimiters.begin() + qsizetype(o));
                c = o;
            }
            if (closer.count == 0)
                m_delimiters.erase(m_delimiters.begin() + qsizetype(c));
        }
        m_delimiters.erase(m_delimiters.begin() + qsizetype(first), m_delimiters.end());
    }

    // Joins neighbouring nodes of equal style and link. "a*b" is held as three nodes but comes out
    // as one run.
    QList<InlineMarkdown::Run> runs() const
    {
        QList<InlineMarkdown::Run> result;
        for (const Node &node : m_nodes) {
            const QString text = node.isDelimiter ? QString(node.count, node.delimiter) : node.text;
            if (text.isEmpty())
                continue;
            if (!result.isEmpty() && result.last().style == node.style && result.last().link == node.link)
                result.last().text += text;
            else
                result.append({text, node.style, node.link});
        }
        return result;
    }

    QStringView m_text;
    QString m_pending;
    std::vector<Node> m_nodes;
    std::vector<int> m_delimiters;
    std::vector<Bracket> m_brackets;
};

} // namespace

QList<InlineMarkdown::Run> InlineMarkdown::parse(QStringView text)
{
    // The runs hold their own strings, so they do not depend on `text` after the return.
    return Parser(text).run();
}

QString InlineMarkdown::plainText(QStringView text)
{
    QString result;
    // Link destinations are left out; the labels of links and images remain.
    for (const Run &run : parse(text))
        result += run.text;
    return result;
}

QString InlineMarkdown::html(QStringView text)
{
    static constexpr struct
    {
        Style style;
        const char *open;
        const char *close;
    } tags[] = {
        {strong, "<b>", "</b>"},
        {emphasis, "<i>", "</i>"},
        {strikethrough, "<s>", "</s>"},
        {code, "<code>", "</code>"},
    };
    // Without this style HTML would collapse line breaks and repeated spaces from the source.
    QString result = QStringLiteral("<span style=\"white-space: pre-wrap\">");
    for (const Run &run : parse(text)) {
        // Escaping comes before the elements are added, so "<" in the text is shown as a character
        // while the added elements take effect.
        QString piece = run.text.toHtmlEscaped();
        // Each step wraps the previous result, so the table order sets the nesting: bold
        // innermost, code outermost, with any link around them all.
        for (const auto &tag : tags) {
            if (run.style & tag.style)
                piece = QLatin1String(tag.open) + piece + QLatin1String(tag.close);
        }
        // Both values go into one arg() call. With chained calls, a "%1" inside the link could be
        // taken for a placeholder.
        if (!run.link.isEmpty())
            piece = QStringLiteral("<a href=\"%1\">%2</a>").arg(run.link.toHtmlEscaped(), piece);
        result += piece;
    }
    result += QLatin1String("</span>");
    return result;
}

} // namespace mivora
