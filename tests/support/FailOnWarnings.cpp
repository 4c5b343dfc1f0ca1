/*
 * Turns certain warnings into test failures: one installed handler passes each message to the
 * handler before it, then asks a filter that judges by category, by text and by a counter of live
 * guard objects.
 */
#include "support/FailOnWarnings.h"

#include <QRegularExpression>

#include <atomic>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace mivora::test {

namespace {

QtMessageHandler previousHandler = nullptr;
// A count, so that guards may overlap; atomic, because messages arrive from any thread.
std::atomic<int> repliesEndedTwiceFail {0};

void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (previousHandler)
        previousHandler(type, context, message);
    if ((type == QtWarningMsg || type == QtCriticalMsg) && isFailingWarning(context.category, message))
        ADD_FAILURE() << "warning [" << (context.category ? context.category : "") << "] "
                      << message.toStdString();
}

} // namespace

bool isFailingWarning(const char *category, const QString &message)
{
    const QLatin1StringView name(category ? category : "default");
    if (name.startsWith(QLatin1StringView("qt.modeltest")) || name == QLatin1StringView("qml")
        || name == QLatin1StringView("js") || name.startsWith(QLatin1StringView("qt.qml")))
        return true;
    // A reply ended twice: an abort() after its transfer had failed.
    if (repliesEndedTwiceFail.load() > 0
        && message.startsWith(QLatin1StringView("QNetworkReplyImplPrivate::error: Internal problem")))
        return true;
    // The engine reports errors in QML uncategorised, "<url>:<line>: ...".
    static const QRegularExpression qmlLocation(QStringLiteral("(\\.qml|^(file|qrc):[^ ]*):\\d+"));
    return name == QLatin1StringView("default") && qmlLocation.match(message).hasMatch();
}

RepliesEndedTwiceFail::RepliesEndedTwiceFail()
{
    ++repliesEndedTwiceFail;
}

RepliesEndedTwiceFail::~RepliesEndedTwiceFail()
{
    --repliesEndedTwiceFail;
}

void installFailOnWarnings()
{
    // Call it once: a second call would store this handler as its own predecessor, and the next
    // message would recurse without end.
    previousHandler = qInstallMessageHandler(&handle);
}

} // namespace mivora::test
