// The camera screen's viewfinder fed by a fake camera: 1280x720 test-card
// frames at 60 a second into the screen in a 390x844 window, with the GUI
// thread stalled twice for 300 ms on the way (frames keep coming meanwhile;
// only the newest is kept). First the same screen standing still, without
// frames. Run under xvfb-run. Prints "figure: value" lines; the last one is
// viewfinder_p95_frame_ms.

#include "BenchSupport.h"
#include "support/FrameTiming.h"

#include "media/Camera.h"
#include "platform/camera/FakeCameraBackend.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QThread>

#include <memory>

using namespace mivora;
using namespace mivora::bench;

namespace {

constexpr int measuredFrames = 600; // 10 s at 60 frames a second
const QSize windowSize(390, 844);

const QByteArray screenQml = R"(
    import QtQuick
    import MivoraChat
    CameraView { }
)";

std::shared_ptr<FakeCameraBackend> useFakeCamera(double framesPerSecond)
{
    auto fake = std::make_shared<FakeCameraBackend>();
    fake->setFrames(QSize(1280, 720), framesPerSecond);
    keys::cameraBackend().register_([fake] { return std::shared_ptr<CameraBackend>(fake); });
    return fake;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);

    {
        const auto still = useFakeCamera(0);
        printFrameStats("viewfinder_static", measureFrames(screenQml, windowSize, 300));
    }

    const auto fake = useFakeCamera(60);
    QElapsedTimer clock;
    int shown = 0;
    quint64 replaced = 0;
    quint64 posted = 0;
    const FrameStats stats = measureFrames(screenQml, windowSize, measuredFrames, [&](QQuickItem *root, int frame) {
        if (frame == 0)
            clock.start();
        if (frame == measuredFrames / 3 || frame == 2 * measuredFrames / 3)
            QThread::msleep(300); // the GUI thread is busy elsewhere
        if (auto *viewfinder = root->findChild<QQuickItem *>(QStringLiteral("viewfinder")))
            shown = viewfinder->property("framesShown").toInt();
        if (auto *controller = root->property("controller").value<QObject *>()) {
            if (auto *frames = qobject_cast<FrameMailbox *>(controller->property("frames").value<QObject *>())) {
                replaced = frames->replacedCount();
                posted = frames->postedCount();
            }
        }
    });
    figure("viewfinder_seconds", clock.elapsed() / 1000.0);
    figure("viewfinder_frames_posted", double(posted));
    figure("viewfinder_frames_shown", shown);
    figure("viewfinder_frames_replaced_unseen", double(replaced));
    printFrameStats("viewfinder", stats);
    figure("viewfinder_p95_frame_ms", stats.p95Ms);
    return 0;
}
