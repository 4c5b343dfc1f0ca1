#pragma once

#include "core/LoggingCategories.h"

#include <QLoggingCategory>
#include <QString>

#include <string>

namespace mivora::test {

// Turns up what the library prints ("mivora.console", off by default) and
// collects it while it lives, one line each with a line feed, instead of
// letting it through. Other messages go on to the handler that was installed
// before. GUI thread; not nested.
class ConsoleCapture
{
public:
    ConsoleCapture()
    {
        active() = this;
        m_previous = qInstallMessageHandler(&ConsoleCapture::handle);
        m_wasEnabled = lcConsole().isInfoEnabled();
        lcConsole().setEnabled(QtInfoMsg, true);
    }
    ~ConsoleCapture()
    {
        lcConsole().setEnabled(QtInfoMsg, m_wasEnabled);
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
            return;
        }
        if (capture && capture->m_previous)
            capture->m_previous(type, context, message);
    }

    QtMessageHandler m_previous = nullptr;
    bool m_wasEnabled = false;
    std::string m_text;
};

} // namespace mivora::test
