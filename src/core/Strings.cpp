/*
 * Implements the text helpers on three views of a string. Slicing and counting go through
 * boundaries(), which lists grapheme starts, and sliceCharacters(), which clamps a half-open range
 * to them; the public slice functions only translate their arguments into such a range. Trimming
 * and digit formatting work on code points, while searching, replacing and masking use QString's
 * UTF-16 offsets. The path helpers parse the text as a URL first and fall back on the plain text
 * when that fails.
 */
#include "core/Strings.h"

#include "core/Capitalization.h"
#include "core/Console.h"
#include "core/Iso8601.h"
#include "core/Urls.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QUrl>

namespace mivora::strings {

namespace {

bool isWhitespaceOrNewline(char32_t c)
{
    return QChar::isSpace(c);
}

// Start offsets (UTF-16) of every user-perceived character, then the end.
QList<qsizetype> boundaries(const QString &text)
{
    // The list has one entry more than there are characters: "ab" gives 0, 1, 2 and the empty text
    // gives just 0. Callers rely on that closing entry.
    QList<qsizetype> result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype position = 0;
    result.append(0);
    while ((position = finder.toNextBoundary()) != -1 && position <= text.size())
        result.append(position);
    if (result.last() != text.size())
        result.append(text.size());
    return result;
}

QString sliceCharacters(const QString &text, qsizetype from, qsizetype to)
{
    const QList<qsizetype> b = boundaries(text);
    const qsizetype count = b.size() - 1;
    // Both ends are clamped to the character count, which is itself a valid index of the list. For
    // "abc", the range 1 to 10 becomes 1 to 3 and gives "bc".
    from = std::clamp<qsizetype>(from, 0, count);
    to = std::clamp<qsizetype>(to, 0, count);
    if (to <= from)
        return {};
    return text.mid(b[from], b[to] - b[from]);
}

} // namespace

QString trimmed(const QString &text)
{
    return trimmed(text, isWhitespaceOrNewline);
}

QString trimmed(const QString &text, const std::function<bool(char32_t)> &inSet)
{
    // Code points rather than UTF-16 units, so that `inSet` receives a character outside the basic
    // plane as one value and not as two surrogates.
    const QList<uint> codePoints = text.toUcs4();
    qsizetype first = 0;
    qsizetype last = codePoints.size();
    while (first < last && inSet(codePoints[first]))
        ++first;
    // Stopping at `first` keeps the range valid when the whole text is in the set; the result is
    // then empty.
    while (last > first && inSet(codePoints[last - 1]))
        --last;
    if (first == 0 && last == codePoints.size())
        return text;
    return QString::fromUcs4(
        reinterpret_cast<const char32_t *>(codePoints.constData()) + first, last - first);
}

bool hasContent(const QString &text)
{
    return !text.isEmpty();
}

bool hasTrimmedContent(const QString &text)
{
    return !trimmed(text).isEmpty();
}

QString replacing(
    const QString &text, const QString &target, const QString &replacement, Qt::CaseSensitivity cs)
{
    QString result = text;
    replace(result, target, replacement, cs);
    return result;
}

void replace(QString &text, const QString &target, const QString &replacement, Qt::CaseSensitivity cs)
{
    // QString::replace() with an empty target would insert the replacement between the characters.
    if (target.isEmpty())
        return;
    text.replace(target, replacement, cs);
}

bool contains(const QString &text, const QString &other, bool caseSensitive)
{
    if (caseSensitive)
        return text.contains(other);
    return !other.isEmpty() && text.contains(other, Qt::CaseInsensitive);
}

std::optional<QDateTime> date(const QString &text)
{
    return Iso8601::fromString(text);
}

namespace {

QString lastComponentOfPath(const QString &path)
{
    if (path.isEmpty())
        return {};
    if (path == u"/")
        return path;
    QStringView view(path);
    // Trailing slashes do not count as an empty last component: "/a/b//" is cut to "/a/b" and
    // gives "b".
    while (view.size() > 1 && view.endsWith(u'/'))
        view.chop(1);
    return view.mid(view.lastIndexOf(u'/') + 1).toString();
}

} // namespace

QString lastPathComponent(const QString &text)
{
    if (const auto url = urls::fromString(text))
        return lastComponentOfPath(url->path(QUrl::FullyDecoded));
    return text;
}

QString pathExtension(const QString &text)
{
    if (const auto url = urls::fromString(text)) {
        const QString component = lastComponentOfPath(url->path(QUrl::FullyDecoded));
        const qsizetype dot = component.lastIndexOf(u'.');
        // A dot at the start or the end marks no extension, so ".profile" and "photo." give the
        // empty text, while "a.tar.gz" gives "gz".
        if (dot <= 0 || dot == component.size() - 1)
            return {};
        return component.mid(dot + 1);
    }
    console::debugPrint(QStringLiteral("Invalid URL"));
    return text.section(u'.', -1);
}

namespace {

// Backtracking budget of one match: ample for validation patterns on chat
// texts, a few milliseconds at most.
constexpr const char16_t *limitedPattern
    = u"(*LIMIT_MATCH=200000)(*LIMIT_DEPTH=20000)(*LIMIT_HEAP=20000)(?:)";

} // namespace

bool matches(const QString &text, const QString &pattern)
{
    // The text is tested before the pattern, so even an empty pattern does not match a text of two
    // units.
    if (text.isEmpty() || text.size() < 3)
        return false;
    if (pattern.isEmpty())
        return true;
    // The empty group after our limits keeps a pattern's own start-of-pattern
    // options (which could raise them) from being read as options. \w, \d, \s
    // and \b take their Unicode meaning (Cyrillic letters are word characters).
    const QRegularExpression regex(QString::fromUtf16(limitedPattern) + pattern,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    if (!regex.isValid())
        return false;
    // A match stopped by a limit is reported by Qt as no match, which makes the result false.
    return regex.match(text).hasMatch();
}

bool matches(const std::optional<QString> &text, const std::optional<QString> &pattern)
{
    if (!text || text->isEmpty() || text->size() < 3)
        return false;
    // An absent pattern counts as an empty one.
    if (!pattern || pattern->isEmpty())
        return true;
    return matches(*text, *pattern);
}

QString mask(const QString &text, const QString &phrase)
{
    // An empty phrase would be found at every position without moving `from` forward, and the loop
    // below would not end.
    if (phrase.isEmpty())
        return text;
    const QString replacement = capitalized(phrase, QLocale::c());
    QString result;
    qsizetype from = 0;
    qsizetype at;
    // The search runs over the original text, so inserted replacements are not searched again. The
    // casing found in the text is dropped: "say HELLO" with the phrase "hello" gives "say Hello".
    while ((at = text.indexOf(phrase, from, Qt::CaseInsensitive)) != -1) {
        result += QStringView(text).mid(from, at - from);
        result += replacement;
        from = at + phrase.size();
    }
    result += QStringView(text).mid(from);
    return result;
}

QString format(const QString &text, const QString &pattern, QChar symbol)
{
    // isDigit() accepts decimal digits of other scripts too, some of them outside the basic plane,
    // so whole code points are stored.
    QList<char32_t> digits;
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isDigit(c))
            digits.append(c);
    }
    QString result;
    qsizetype next = 0;
    for (const QChar c : pattern) {
        // Checked before literals as well as symbols: "12" in the pattern "X-X-X" gives "1-2",
        // without the second dash.
        if (next >= digits.size())
            break;
        if (c == symbol)
            result += QString::fromUcs4(&digits[next++], 1);
        else
            result += c;
    }
    return result;
}

qsizetype characterCount(const QString &text)
{
    return boundaries(text).size() - 1;
}

QString character(const QString &text, qsizetype offset)
{
    if (offset < 0)
        return {};
    // At or past the end both offsets clamp to the character count, which gives the empty text.
    return sliceCharacters(text, offset, offset + 1);
}

QString substring(const QString &text, qsizetype from, qsizetype to)
{
    return sliceCharacters(text, from, to);
}

QString substringThrough(const QString &text, qsizetype from, qsizetype through)
{
    return sliceCharacters(text, from, through + 1);
}

QString prefix(const QString &text, qsizetype upTo)
{
    return sliceCharacters(text, 0, upTo);
}

QString prefixThrough(const QString &text, qsizetype through)
{
    return sliceCharacters(text, 0, through + 1);
}

QString suffix(const QString &text, qsizetype from)
{
    return sliceCharacters(text, from, std::numeric_limits<qsizetype>::max());
}

QString substring(const QString &text, CharacterRange range)
{
    // The ends are clamped separately, so location -2 with length 5 covers the first three
    // characters.
    return sliceCharacters(text, range.location, range.location + range.length);
}

} // namespace mivora::strings
