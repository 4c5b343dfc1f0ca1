// Keychain reads through the write-through cache, and a 5 MB value saved and
// loaded through Storage against the same bytes written with QSaveFile and read
// with QFile directly. Prints "figure: value" lines; the last one is
// storage_vs_raw_io (Storage save+load time over the raw save+load time).
// Before them, FileWriter's own time for a small file and a 50 MB one, synced
// and not, and with the named temporaries of file systems without unnamed ones;
// then the share of a synced write that syncs the folder after the rename.

#include "BenchSupport.h"
#include "persistence/FileWriter.h"
#include "persistence/KeychainWrapper.h"
#include "persistence/Storage.h"
#include "platform/keychain/CachingKeychainBackend.h"
#include "platform/keychain/InMemoryKeychainBackend.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using namespace mivora;

namespace {

using bench::Clock;
using bench::figure;
using bench::median;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    // Keychain: the items the message model reads per message.
    auto backend = std::make_shared<CachingKeychainBackend>(std::make_shared<InMemoryKeychainBackend>());
    KeychainWrapper wrapper(QStringLiteral("bench.service"), std::nullopt, backend);
    wrapper.set(QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f0"), QStringLiteral("userHash"));
    constexpr int reads = 1'000'000;
    qsizetype sink = 0;
    auto start = Clock::now();
    for (int i = 0; i < reads; ++i)
        sink += wrapper.string(QStringLiteral("userHash"))->size();
    figure("keychain_cached_string_read_ns", msSince(start) * 1e6 / reads);
    start = Clock::now();
    for (int i = 0; i < reads; ++i)
        sink += wrapper.data(QStringLiteral("userHash"))->size();
    figure("keychain_cached_data_read_ns", msSince(start) * 1e6 / reads);

    // Storage against raw file I/O, same bytes, same folder, disk reads on both sides.
    QTemporaryDir dir;
    Storage::Options options;
    options.directoryUrl = QUrl::fromLocalFile(dir.path());
    options.folder = QStringLiteral("bench");
    Storage storage(options);
    QByteArray value(5 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < value.size(); i += 4) {
        const quint32 word = QRandomGenerator::global()->generate();
        std::memcpy(value.data() + i, &word, 4);
    }
    const QString rawPath = dir.path() + QStringLiteral("/raw.bin");

    constexpr int rounds = 25;
    std::vector<double> storageSave, storageLoad, storageMemoryLoad, rawSave, rawLoad;
    for (int round = 0; round < rounds; ++round) {
        // Alternate which side goes first so neither always meets a warm page cache.
        for (int side = 0; side < 2; ++side) {
            if ((side + round) % 2 == 0) {
                start = Clock::now();
                storage.save(value, QStringLiteral("thread-1"));
                storageSave.push_back(msSince(start));
                start = Clock::now();
                sink += storage.loadData(QStringLiteral("thread-1")).size();
                storageMemoryLoad.push_back(msSince(start));
                Storage fresh(options); // empty memory: the file is read
                start = Clock::now();
                sink += fresh.loadData(QStringLiteral("thread-1")).size();
                storageLoad.push_back(msSince(start));
            } else {
                start = Clock::now();
                QSaveFile out(rawPath);
                if (!out.open(QIODevice::WriteOnly) || out.write(value) != value.size() || !out.commit())
                    return 1;
                rawSave.push_back(msSince(start));
                start = Clock::now();
                QFile in(rawPath);
                if (!in.open(QIODevice::ReadOnly))
                    return 1;
                sink += in.readAll().size();
                rawLoad.push_back(msSince(start));
            }
        }
    }
    // FileWriter alone: one file replaced again and again.
    const QString writerPath = dir.path() + QStringLiteral("/writer.bin");
    const QByteArray small(1024, 's');
    const QByteArray large = value.repeated(10);
    const auto writeTimes = [&](const QByteArray &bytes, FileWriter::Sync sync, int times) {
        std::vector<double> taken;
        for (int i = 0; i < times; ++i) {
            start = Clock::now();
            FileWriter::writeFile(writerPath, bytes, sync);
            taken.push_back(msSince(start));
        }
        return median(taken);
    };
    figure("filewriter_1kb_unsynced_us", writeTimes(small, FileWriter::Sync::none, 2000) * 1000);
    figure("filewriter_1kb_synced_us", writeTimes(small, FileWriter::Sync::toDisk, 200) * 1000);
    figure("filewriter_50mb_unsynced_ms", writeTimes(large, FileWriter::Sync::none, 15));
    figure("filewriter_50mb_synced_ms", writeTimes(large, FileWriter::Sync::toDisk, 9));
    // Where the file system has no unnamed temporaries.
    FileWriter::useNamedTemporaries(true);
    figure("filewriter_named_1kb_unsynced_us", writeTimes(small, FileWriter::Sync::none, 2000) * 1000);
    figure("filewriter_named_50mb_unsynced_ms", writeTimes(large, FileWriter::Sync::none, 15));
    FileWriter::useNamedTemporaries(false);
    // A synced write's steps by hand (the file written and synced, renamed over
    // the target), then the folder's sync alone timed.
    const auto folderSyncTimes = [&](const QByteArray &bytes, int times) {
        const QByteArray folder = QFile::encodeName(dir.path());
        const QByteArray temporary = QFile::encodeName(dir.path() + QStringLiteral("/by-hand.tmp"));
        const QByteArray target = QFile::encodeName(writerPath);
        std::vector<double> taken;
        for (int i = 0; i < times; ++i) {
            const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size() || ::fsync(fd) != 0
                || ::close(fd) != 0 || ::rename(temporary.constData(), target.constData()) != 0)
                std::abort();
            start = Clock::now();
            const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folderFd < 0 || ::fsync(folderFd) != 0)
                std::abort();
            ::close(folderFd);
            taken.push_back(msSince(start));
        }
        return median(taken);
    };
    figure("filewriter_folder_sync_after_1kb_us", folderSyncTimes(small, 200) * 1000);
    figure("filewriter_folder_sync_after_50mb_us", folderSyncTimes(large, 9) * 1000);

    const double storageTotal = median(storageSave) + median(storageLoad);
    const double rawTotal = median(rawSave) + median(rawLoad);
    figure("storage_save_5mb_ms", median(storageSave));
    figure("storage_load_5mb_disk_ms", median(storageLoad));
    figure("storage_load_5mb_memory_ms", median(storageMemoryLoad));
    figure("raw_qsavefile_save_5mb_ms", median(rawSave));
    figure("raw_qfile_load_5mb_ms", median(rawLoad));
    if (sink == 42)
        std::printf("\n");
    figure("storage_vs_raw_io", storageTotal / rawTotal);
    return 0;
}
