#pragma once

#include <QLoggingCategory>
#include <QString>

#include <functional>
#include <string>

namespace mivora::test {

// Turns up what the library prints ("mivora.console", off by default) and
// collects it while it lives, one line each with a line feed, instead of
// letting it through; `onLine`, when given, is called with each line as it is
// printed. Other messages go on to the handler that was installed before. It
// replaces the logging filter rules while it lives. GUI thread; not nested.
class ConsoleCapture
{
public:
    explicit ConsoleCapture(std::function<void(const QString &line)> onLine = {})
        : m_onLine(std::move(onLine))
    {
        active() = this;
        m_previous = qInstallMessageHandler(&ConsoleCapture::handle);
        QLoggingCategory::setFilterRules(QStringLiteral("mivora.console.info=true"));
    }
    ~ConsoleCapture()
    {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(m_previous);
        active() = nullptr;
    }
    ConsoleCapture(const ConsoleCapture &) = delete;
    ConsoleCapture &operator=(const ConsoleCapture &) = delete;

    // What was printed so far; the next call starts afresh.
    std::string take()
    {
        std::string text;
        text.swap(m_text);
        return text;
    }

private:
    static ConsoleCapture *&active()
    {
        static ConsoleCapture *capture = nullptr;
        return capture;
    }

    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        ConsoleCapture *capture = active();
        if (capture && context.category && qstrcmp(context.category, "mivora.console") == 0) {
            capture->m_text += message.toStdString() + '\n';
            if (capture->m_onLine)
                capture->m_onLine(message);
            return;
        }
        if (capture && capture->m_previous)
            capture->m_previous(type, context, message);
    }

    std::function<void(const QString &)> m_onLine;
    QtMessageHandler m_previous = nullptr;
    std::string m_text;
};

} // namespace mivora::test
