// The first press of "Camera" in a fresh process, on the real backend (Qt
// Multimedia; no camera needed): a window with a CameraSheet beside a few
// everyday items (text, rounded and translucent shapes, a symbol) is shown,
// left idle for a while, then the sheet is asked for as a click would. Each run is
// a process of its own with an empty cache folder (so no GStreamer registry),
// as an app's first start on a machine. Measured: the time from the press to
// the first frame swapped after it (the screen changes), the longest time the
// GUI thread could not have drawn in the 3 s after the press, and when the
// screen left its Starting state; then a second press in the same process.
// Run under xvfb-run. Arguments: runs (3) and the idle time before the press
// in ms (1000). The target, last: cold_press_first_frame_ms.

#include "BenchSupport.h"
#include "support/FrameClock.h"
#include "support/ShownWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMutex>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <ctime>
#include <map>
#include <memory>
#include <string>

using namespace mivora::bench;

namespace {

const QByteArray sceneQml = R"(
    import QtQuick
    import MivoraChat
    Item {
        property alias sheet: sheet
        Rectangle { anchors.fill: parent; color: "white" }
        // What a chat screen has drawn before: text, rounded and translucent shapes, a symbol.
        Column {
            x: 16; y: 16; spacing: 8
            Text { text: "Hello, how can we help?"; font.pixelSize: 17 }
            Rectangle { width: 200; height: 40; radius: 18; color: "#e9e9eb"; border.color: "#c6c6c8" }
            Rectangle { width: 120; height: 30; radius: 8; color: "#80007aff"; opacity: 0.8 }
            SymbolImage { name: "xmark.circle"; size: 24 }
        }
        CameraSheet { id: sheet }
    }
)";

void spinFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The camera screen's state (0 Starting), or -1 while there is none.
int screenState(QQuickItem *root)
{
    auto *view = root->findChild<QObject *>(QStringLiteral("cameraView"));
    auto *controller = view ? view->property("controller").value<QObject *>() : nullptr;
    return controller ? controller->property("state").toInt() : -1;
}

// One press: prints "<prefix>_first_frame_ms", "<prefix>_longest_stall_ms",
// "<prefix>_started_ms".
void press(QQuickWindow &window, QQuickItem *root, const char *prefix)
{
    QMutex mutex;
    qint64 firstSwap = -1;
    QElapsedTimer clock;
    const auto connection = QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [&] {
            QMutexLocker lock(&mutex);
            if (firstSwap < 0 && clock.isValid())
                firstSwap = clock.nsecsElapsed();
        },
        Qt::DirectConnection);
    FrameClock stalls;
    stalls.start();
    QObject *sheet = root->property("sheet").value<QObject *>();
    clock.start();
    // For a profile of the press (perf record -k mono): when it came.
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "bench_camera: %s at %lld.%09ld\n", prefix, static_cast<long long>(now.tv_sec), now.tv_nsec);
    sheet->setProperty("isPresented", true);
    qint64 started = -1;
    while (clock.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (started < 0 && screenState(root) > 0)
            started = clock.nsecsElapsed();
    }
    stalls.stop();
    QObject::disconnect(connection);
    const auto name = [prefix](const char *what) { return std::string(prefix) + "_" + what; };
    QMutexLocker lock(&mutex);
    figure(name("first_frame_ms").c_str(), double(firstSwap) / 1e6);
    figure(name("longest_stall_ms").c_str(), stalls.longestMs());
    figure(name("started_ms").c_str(), double(started) / 1e6);
    sheet->setProperty("isPresented", false);
    spinFor(1500);
}

int child(int idleMs)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(MIVORA_QML_IMPORT_DIR));
    QQmlComponent component(&engine);
    component.setData(sceneQml, QUrl(QStringLiteral("qrc:/bench/scene.qml")));
    std::unique_ptr<QObject> object(component.create());
    auto *root = qobject_cast<QQuickItem *>(object.get());
    if (!root) {
        std::fprintf(stderr, "bench_camera: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQuickWindow window;
    root->setParentItem(window.contentItem());
    root->setSize(QSize(390, 844));
    if (!showWindow(window, QSize(390, 844)))
        return 1;
    spinFor(idleMs);
    press(window, root, "cold_press");
    press(window, root, "second_press");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && QByteArray(argv[1]) == "--child") {
        QGuiApplication app(argc, argv);
        return child(QByteArray(argv[2]).toInt());
    }
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? QByteArray(argv[1]).toInt() : 3;
    const QByteArray idle = argc > 2 ? QByteArray(argv[2]) : QByteArray("1000");
    std::map<std::string, std::vector<double>> values;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir cache;
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
        environment.remove(QStringLiteral("GST_REGISTRY"));
        environment.remove(QStringLiteral("GST_REGISTRY_1_0"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QString::fromLatin1(idle)});
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            std::fprintf(stderr, "bench_camera: run %d failed\n", run);
            return 1;
        }
        static const QRegularExpression line(QStringLiteral("^(\\w+): ([-0-9.]+)$"), QRegularExpression::MultilineOption);
        auto matches = line.globalMatch(QString::fromUtf8(process.readAllStandardOutput()));
        while (matches.hasNext()) {
            const auto match = matches.next();
            values[match.captured(1).toStdString()].push_back(match.captured(2).toDouble());
        }
    }
    for (const char *name : {"cold_press_longest_stall_ms", "cold_press_started_ms", "second_press_first_frame_ms",
             "second_press_longest_stall_ms", "cold_press_first_frame_ms"}) {
        const auto found = values.find(name);
        if (found != values.end() && !found->second.empty())
            figure(name, median(found->second));
    }
    return 0;
}
