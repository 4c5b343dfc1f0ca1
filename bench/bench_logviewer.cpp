// The log viewer over 100,000 events (mixed levels and lengths, some with
// errors) in a 1280x1024 window: how long it takes to open (first frame), and
// the frame times of a scripted flick from the list's top to its bottom and
// back while 200 events a second are appended. The reference: a plain
// ListView over the same events, one plain Text of each event's message per
// row, flicked by the same script while the same appends run; the two run in
// turn (the first argument: how many pairs, 3). Run under xvfb-run. Prints
// "figure: value" lines; the last one, the target, is logviewer_p95_ratio:
// the viewer's p95 frame over the plain list's (at most 1.5).

#include "BenchSupport.h"
#include "support/FrameTiming.h"
#include "support/Reference.h"
#include "support/ShownWindow.h"

#include "logging/ChatLogger.h"
#include "view/log/LoggerViewModel.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>
#include <stdexcept>

using namespace mivora;
using namespace mivora::bench;

namespace {

constexpr int eventCount = 100000;
constexpr int appendsPerSecond = 200;
constexpr int measuredFrames = 600;
const QSize windowSize(1280, 1024);

const QByteArray viewerQml = R"(
    import QtQuick
    import MivoraChat
    import Bench
    LoggerView { viewModel: BenchViewer }
)";

QString messageOf(int i)
{
    static const QString words = QStringLiteral("socket heartbeat sent to the chat server, answer pending; "
                                                "upload of attachment photo.jpg finished with status ");
    QString text = QStringLiteral("Event %1: ").arg(i);
    const int length = (i * 7919) % 400;
    while (text.size() < length)
        text += words;
    text.truncate(std::max<qsizetype>(length, 12));
    return text;
}

LogEvent eventOf(int i)
{
    const auto level = static_cast<LogLevel>(i % 7);
    std::exception_ptr error;
    if (i % 37 == 0)
        error = std::make_exception_ptr(std::runtime_error("The network connection was lost."));
    return LogEvent(level, messageOf(i), error, LogMetadata("MivoraChatSDK/ChatModel.cpp", 100 + i % 900));
}

void append(ChatLogger &logger, int i)
{
    const LogEvent made = eventOf(i);
    logger.log(made.level(), made.message(), made.error(), {}, made.metadata().file, made.metadata().line);
}

// Time from building the viewer in a window already on screen to the first
// frame that shows it (the first opening in the process: it loads the types).
double openMs()
{
    QQuickWindow window;
    showWindow(window, windowSize);

    QElapsedTimer clock;
    clock.start();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(MIVORA_QML_IMPORT_DIR));
    QQmlComponent component(&engine);
    component.setData(viewerQml, QUrl(QStringLiteral("qrc:/bench/open.qml")));
    while (component.isLoading())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    std::unique_ptr<QObject> object(component.create());
    auto *root = qobject_cast<QQuickItem *>(object.get());
    if (!root) {
        std::fprintf(stderr, "logviewer: %s\n", qPrintable(component.errorString()));
        return -1;
    }
    root->setParentItem(window.contentItem());
    root->setSize(windowSize);
    waitForFrame(window);
    const double elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    window.hide();
    return elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QList<LogEvent> events;
    events.reserve(eventCount);
    for (int i = 0; i < eventCount; ++i)
        events.append(eventOf(i));
    auto logger = std::make_shared<ChatLogger>(QStringLiteral("Bench"), std::move(events));
    LoggerViewModel viewModel(logger, {});
    // The same view model for every engine; C++ keeps it.
    QQmlEngine::setObjectOwnership(&viewModel, QQmlEngine::CppOwnership);
    qmlRegisterSingletonType<LoggerViewModel>("Bench", 1, 0, "BenchViewer",
        [&viewModel](QQmlEngine *, QJSEngine *) -> QObject * { return &viewModel; });

    figure("logviewer_open_ms", openMs());

    // The same screen standing still: what drawing it costs on this machine.
    printFrameStats("logviewer_static", measureFrames(viewerQml, windowSize, 300));

    // A flick from the top to the bottom in the first half, back in the second,
    // while events are appended at 200 a second.
    int appended = 0;
    int total = 0;
    const auto flick = [&](const QByteArray &qml, const QVariantMap &properties) {
        QElapsedTimer clock;
        FrameOptions options;
        options.properties = properties;
        return measureFrames(
            qml, windowSize, measuredFrames,
            [&](QQuickItem *root, int frame) {
                if (frame == 0)
                    clock.start();
                const int due = static_cast<int>(clock.elapsed() * appendsPerSecond / 1000);
                for (; appended < due; ++appended)
                    append(*logger, eventCount + total++);
                auto *list = root->objectName() == QLatin1String("events")
                    ? root
                    : root->findChild<QQuickItem *>(QStringLiteral("events"));
                if (!list)
                    return;
                const qreal range
                    = std::max<qreal>(0, list->property("contentHeight").toReal() - list->height());
                const qreal half = measuredFrames / 2.0;
                const qreal t = frame < half ? frame / half : (measuredFrames - frame) / half;
                list->setProperty("contentY", list->property("originY").toReal() + t * range);
            },
            options);
    };
    std::vector<FrameStats> ours;
    std::vector<FrameStats> plain;
    int oursAppended = 0;
    alternate(
        pairsArgument(),
        [&] {
            appended = 0;
            ours.push_back(flick(viewerQml, {}));
            oursAppended = appended;
        },
        [&] {
            appended = 0;
            plain.push_back(flick(plainListQml(windowSize, QStringLiteral("message")),
                {{QStringLiteral("model"), QVariant::fromValue<QObject *>(viewModel.events())},
                    {QStringLiteral("objectName"), QStringLiteral("events")}}));
        });
    figure("logviewer_appended", oursAppended);
    printFrameComparison("logviewer", ours, "logviewer_plain_list", plain, "logviewer_p95_ratio");
    return 0;
}
