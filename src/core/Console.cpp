/*
 * Sends text to the lcConsole logging category at info level. debugPrint escapes its text and
 * passes it to print, so one category switch governs both.
 */
#include "core/Console.h"

#include "core/LoggingCategories.h"

namespace mivora::console {

bool isEnabled()
{
    return lcConsole().isInfoEnabled();
}

void print(const QString &text)
{
    // Without noquote() the stream would add quotes and escapes of its own on top of those from
    // debugPrint.
    qCInfo(lcConsole).noquote() << text;
}

void debugPrint(const QString &text)
{
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            quoted += u"\\\"";
            break;
        case u'\\':
            quoted += u"\\\\";
            break;
        case u'\n':
            quoted += u"\\n";
            break;
        case u'\r':
            quoted += u"\\r";
            break;
        case u'\t':
            quoted += u"\\t";
            break;
        default:
            if (c.unicode() < 0x20)
                quoted += QStringLiteral("\\u{%1}").arg(c.unicode(), 0, 16);
            else
                quoted += c;
        }
    }
    quoted += u'"';
    print(quoted);
}

} // namespace mivora::console
