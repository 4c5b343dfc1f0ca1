#pragma once

#include "media/AudioPlayer.h"
#include "media/Feedback.h"
#include "media/HapticStyle.h"
#include "platform/audio/RecordingAudioBackend.h"
#include "platform/haptics/RecordingHapticsBackend.h"
#include "ui/MainScheduler.h"

#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

namespace mivora::test {

using namespace std::chrono_literals;
using HapticCall = RecordingHapticsBackend::Call;
using AudioCall = RecordingAudioBackend::Call;

// Recording haptics and audio backends in the container, and the shared
// scheduler on its manual clock; times are read relative to the start.
class MediaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scheduler().useManualClock();
        m_start = scheduler().now();
        const auto start = m_start;
        haptics = std::make_shared<RecordingHapticsBackend>(
            [start] { return MainScheduler::shared().now() - start; });
        audio = std::make_shared<RecordingAudioBackend>();
        keys::hapticsBackend().register_([backend = haptics] { return backend; });
        keys::audioBackend().register_([backend = audio] { return backend; });
    }
    void TearDown() override
    {
        // Whatever is still waiting runs (on a clock far ahead) before the next test.
        scheduler().advance(std::chrono::hours(24 * 365));
        settle();
        scheduler().useRealClock();
    }

    static MainScheduler &scheduler() { return MainScheduler::shared(); }
    std::chrono::milliseconds elapsed() const { return scheduler().now() - m_start; }

    // Runs what is queued on the GUI thread (a few turns).
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Lets `task` run on; the flag turns true when it completes.
    static std::shared_ptr<bool> start(QCoro::Task<> task)
    {
        auto done = std::make_shared<bool>(false);
        markDone(std::move(task), done);
        return done;
    }

    QList<HapticCall> fired() const
    {
        QList<HapticCall> calls;
        for (const HapticCall &call : haptics->calls()) {
            if (call.kind == HapticCall::Kind::notificationFired || call.kind == HapticCall::Kind::impactFired
                || call.kind == HapticCall::Kind::selectionFired)
                calls.append(call);
        }
        return calls;
    }
    QList<AudioCall> audioCalls(AudioCall::Kind kind) const
    {
        QList<AudioCall> calls;
        for (const AudioCall &call : audio->calls()) {
            if (call.kind == kind)
                calls.append(call);
        }
        return calls;
    }

    std::shared_ptr<RecordingHapticsBackend> haptics;
    std::shared_ptr<RecordingAudioBackend> audio;

private:
    static QCoro::Task<> markDone(QCoro::Task<> task, std::shared_ptr<bool> done)
    {
        co_await std::move(task);
        *done = true;
    }

    std::chrono::milliseconds m_start {0};
};

// A sound of the library's bundle.
inline Audio bundledSound(const char *name)
{
    return Audio::customNamed(QString::fromLatin1(name)).value();
}

} // namespace mivora::test
