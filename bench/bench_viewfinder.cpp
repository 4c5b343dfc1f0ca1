// The camera screen's viewfinder fed by a fake camera: 1280x720 test-card
// frames at 60 a second into the screen in a 390x844 window, with the GUI
// thread stalled twice for 300 ms on the way (frames keep coming meanwhile;
// only the newest is kept). First the same screen standing still, without
// frames. The reference is the surface a Qt developer would put the frames
// on without the library: a bare VideoOutput (aspect-filling, as the
// viewfinder does) whose video sink gets the same test card at the same rate
// from a thread of its own, as a camera's frames come, with the same stalls.
// The two run in turn (the first argument: how many pairs, 3). Run under
// xvfb-run. Prints "figure: value" lines; the last one, the target, is
// viewfinder_p95_ratio: the viewfinder's p95 frame over the bare surface's
// (at most 1.5).

#include "BenchSupport.h"
#include "support/FrameTiming.h"
#include "support/Reference.h"

#include "media/Camera.h"
#include "platform/camera/FakeCameraBackend.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QThread>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

using namespace mivora;
using namespace mivora::bench;

namespace {

constexpr int measuredFrames = 600; // 10 s at 60 frames a second
constexpr double framesPerSecond = 60;
const QSize windowSize(390, 844);
const QSize frameSize(1280, 720);

const QByteArray screenQml = R"(
    import QtQuick
    import MivoraChat
    CameraView { }
)";

const QByteArray surfaceQml = R"(
    import QtQuick
    import QtMultimedia
    VideoOutput { fillMode: VideoOutput.PreserveAspectCrop }
)";

std::shared_ptr<FakeCameraBackend> useFakeCamera(double rate)
{
    auto fake = std::make_shared<FakeCameraBackend>();
    fake->setFrames(frameSize, rate);
    keys::cameraBackend().register_([fake] { return std::shared_ptr<CameraBackend>(fake); });
    return fake;
}

// The test card into a video sink at the camera's rate, each frame a buffer
// of its own, from a thread of its own.
class CardFeed : public QThread
{
public:
    explicit CardFeed(QVideoSink *sink)
        : m_sink(sink)
        , m_card(FakeCameraBackend::testCard(frameSize).convertToFormat(QImage::Format_RGB32))
    { }
    ~CardFeed() override { stop(); }

    void stop()
    {
        quit();
        wait();
    }
    int posted() const { return m_posted; }

protected:
    void run() override
    {
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(int(std::lround(1000.0 / framesPerSecond)));
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QVideoFrame frame(QVideoFrameFormat(
                m_card.size(), QVideoFrameFormat::pixelFormatFromImageFormat(m_card.format())));
            if (!frame.map(QVideoFrame::WriteOnly))
                return;
            for (int y = 0; y < m_card.height(); ++y)
                std::memcpy(frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0), m_card.constScanLine(y),
                    std::size_t(m_card.bytesPerLine()));
            frame.unmap();
            m_sink->setVideoFrame(frame);
            ++m_posted;
        });
        timer.start();
        exec();
    }

private:
    QVideoSink *m_sink;
    QImage m_card;
    std::atomic<int> m_posted = 0;
};

// The GUI thread busy elsewhere twice on the way.
void stallAt(int frame)
{
    if (frame == measuredFrames / 3 || frame == 2 * measuredFrames / 3)
        QThread::msleep(300);
}

struct Feed
{
    double seconds = 0;
    double posted = 0;
    double shown = 0;
    double replaced = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);

    {
        const auto still = useFakeCamera(0);
        printFrameStats("viewfinder_static", measureFrames(screenQml, windowSize, 300));
    }

    const auto fake = useFakeCamera(framesPerSecond);
    std::vector<FrameStats> ours;
    std::vector<FrameStats> bare;
    std::vector<Feed> feeds;
    std::vector<double> barePosted;
    alternate(
        pairsArgument(),
        [&] {
            QElapsedTimer clock;
            Feed feed;
            ours.push_back(
                measureFrames(screenQml, windowSize, measuredFrames, [&](QQuickItem *root, int frame) {
                    if (frame == 0)
                        clock.start();
                    stallAt(frame);
                    if (auto *viewfinder = root->findChild<QQuickItem *>(QStringLiteral("viewfinder")))
                        feed.shown = viewfinder->property("framesShown").toInt();
                    if (auto *controller = root->property("controller").value<QObject *>()) {
                        if (auto *frames = qobject_cast<FrameMailbox *>(
                                controller->property("frames").value<QObject *>())) {
                            feed.replaced = double(frames->replacedCount());
                            feed.posted = double(frames->postedCount());
                        }
                    }
                }));
            feed.seconds = clock.elapsed() / 1000.0;
            feeds.push_back(feed);
        },
        [&] {
            std::unique_ptr<CardFeed> feed;
            FrameOptions options;
            options.finished = [&] { return feed && !feed->isRunning(); };
            bare.push_back(measureFrames(
                surfaceQml, windowSize, measuredFrames,
                [&](QQuickItem *root, int frame) {
                    if (frame == 0) {
                        feed = std::make_unique<CardFeed>(root->property("videoSink").value<QVideoSink *>());
                        feed->start();
                    }
                    stallAt(frame);
                    // The sink goes with the surface: the feed ends before it.
                    if (frame >= measuredFrames - 1 && feed->isRunning()) {
                        feed->stop();
                        barePosted.push_back(feed->posted());
                    }
                },
                options));
        });
    const auto medianOf = [&feeds](double Feed::*member) {
        std::vector<double> values;
        for (const Feed &feed : feeds)
            values.push_back(feed.*member);
        return median(values);
    };
    figure("viewfinder_seconds", medianOf(&Feed::seconds));
    figure("viewfinder_frames_posted", medianOf(&Feed::posted));
    figure("viewfinder_frames_shown", medianOf(&Feed::shown));
    figure("viewfinder_frames_replaced_unseen", medianOf(&Feed::replaced));
    figure("viewfinder_plain_video_frames_posted", median(barePosted));
    printFrameComparison("viewfinder", ours, "viewfinder_plain_video", bare, "viewfinder_p95_ratio");
    return 0;
}
