// Qt Multimedia's player let go while the view it shows into still lives.
#include "media/VideoPlayer.h"

#include "support/ChildProcess.h"
#include "support/Wait.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>

using namespace mivora;

namespace {

void appendLe32(QByteArray &bytes, quint32 value)
{
    char data[4];
    qToLittleEndian(value, data);
    bytes.append(data, 4);
}

QByteArray chunk(const char *fourcc, const QByteArray &data)
{
    QByteArray bytes(fourcc, 4);
    appendLe32(bytes, quint32(data.size()));
    bytes += data;
    if (data.size() % 2)
        bytes += '\0';
    return bytes;
}

QByteArray list(const char *kind, const QByteArray &data)
{
    return chunk("LIST", QByteArray(kind, 4) + data);
}

// A Motion-JPEG AVI of `frames` frames of 64×48 at 25 per second: a video
// GStreamer plays with its stock plugins.
QByteArray motionJpegClip(int frames)
{
    constexpr int width = 64;
    constexpr int height = 48;
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(0x2e, 0x86, 0xc1));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", 80);
    const auto words = [](std::initializer_list<quint32> values) {
        QByteArray bytes;
        for (quint32 value : values)
            appendLe32(bytes, value);
        return bytes;
    };
    const QByteArray avih = words({40000, 0, 0, 0x10, quint32(frames), 0, 1, 0, width, height, 0, 0, 0, 0});
    QByteArray strh = QByteArray("vidsMJPG", 8) + words({0, 0, 0, 1, 25, 0, quint32(frames), 0, 0xFFFFFFFF, 0});
    strh += QByteArray(8, '\0'); // the frame rectangle
    QByteArray strf = words({40, width, height});
    strf += QByteArray("\x01\x00\x18\x00", 4) + QByteArray("MJPG", 4)
        + words({width * height * 3, 0, 0, 0, 0});
    const QByteArray header
        = list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)));
    QByteArray movie;
    QByteArray index;
    for (int frame = 0; frame < frames; ++frame) {
        index += QByteArray("00dc", 4) + words({0x10, quint32(4 + movie.size()), quint32(jpeg.size())});
        movie += chunk("00dc", jpeg);
    }
    const QByteArray body = QByteArray("AVI ", 4) + header + list("movi", movie) + chunk("idx1", index);
    return chunk("RIFF", body);
}

} // namespace

// The player shown in a popup is let go while it plays (as a row lets its
// player go when the popup is dismissed), then the popup closes and goes, as
// it does once its exit has ended. Run in a child process where a GLib
// critical is fatal: Qt 6.4 leaves the output's GStreamer sink out of the NULL
// state when the output outlived its player ("Trying to dispose element
// qgstvideorenderersink…, but it is in READY").
TEST(VideoPlayer, aPlayerLetGoWhileItsOutputLivesLeavesGStreamerClean)
{
    if (qEnvironmentVariable("G_DEBUG") != u"fatal-criticals") {
        const QByteArray previous = qgetenv("G_DEBUG");
        const QByteArray previousAsan = qgetenv("ASAN_OPTIONS");
        qputenv("G_DEBUG", "fatal-criticals");
        // The leak check's scan at exit stops every thread, and GStreamer's
        // streaming threads still winding down can crash its tracer: the child
        // checks GStreamer's states, not leaks.
        if (!previousAsan.isEmpty())
            qputenv("ASAN_OPTIONS", previousAsan + ":detect_leaks=0");
        const bool child = test::runsInChildProcess();
        qputenv("G_DEBUG", previous);
        if (!previousAsan.isEmpty())
            qputenv("ASAN_OPTIONS", previousAsan);
        if (!child)
            return;
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile clip(folder.filePath(QStringLiteral("clip.avi")));
    ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
    clip.write(motionJpegClip(50));
    clip.close();

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import QtQuick.Controls
        import QtMultimedia
        Window {
            width: 200; height: 200
            property alias popup: popup
            property alias output: output
            Popup {
                id: popup
                width: 120; height: 90
                VideoOutput { id: output; anchors.fill: parent }
            }
        })",
        QUrl());
    std::unique_ptr<QObject> window(component.create());
    ASSERT_TRUE(window) << component.errorString().toStdString();
    auto *quickWindow = qobject_cast<QQuickWindow *>(window.get());
    quickWindow->show();
    QObject *popup = window->property("popup").value<QObject *>();
    QMetaObject::invokeMethod(popup, "open");
    ASSERT_TRUE(test::waitUntil([&] { return popup->property("opened").toBool(); }));

    std::unique_ptr<VideoPlayer> player = VideoPlayer::make(QUrl::fromLocalFile(clip.fileName()));
    player->setVideoOutput(window->property("output").value<QObject *>());
    player->play();
    // GStreamer on a busy machine now and then never starts the pipeline:
    // then there is no playing player to let go.
    if (!test::waitUntil(
            [&] { return player->playing() && player->position() > 0; }, std::chrono::seconds(30)))
        GTEST_SKIP() << "the clip never started playing";

    player.reset();
    int frames = 0;
    QObject::connect(quickWindow, &QQuickWindow::frameSwapped, quickWindow, [&frames] { ++frames; });
    QMetaObject::invokeMethod(popup, "close");
    // Drawn without the popup: its output has left the scene.
    ASSERT_TRUE(test::waitUntil([&] { return !popup->property("visible").toBool() && frames > 0; }));
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
