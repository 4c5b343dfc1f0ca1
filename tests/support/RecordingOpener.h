#pragma once

#include "platform/urlopener/SafeUrlOpener.h"

#include <QList>
#include <QUrl>

#include <memory>

namespace mivora::test {

// Installs a recording URL-opener backend for one test and the desktop one after it.
struct RecordingOpener
{
    RecordingOpener()
    {
        auto backend = std::make_unique<RecordingUrlOpenerBackend>();
        recorder = backend.get();
        SafeUrlOpener::shared().setBackend(std::move(backend));
    }
    ~RecordingOpener() { SafeUrlOpener::shared().setBackend(nullptr); }
    RecordingOpener(const RecordingOpener &) = delete;
    RecordingOpener &operator=(const RecordingOpener &) = delete;
    QList<QUrl> opened() const { return recorder->opened; }
    RecordingUrlOpenerBackend *recorder;
};

} // namespace mivora::test
