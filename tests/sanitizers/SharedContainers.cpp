// Checks that the thread pass's suppressions leave a QList of ours that two
// threads append to without a lock reported. The second thread starts once the
// first has appended, told by a relaxed flag that orders nothing: a race to the
// sanitizer, though the two never run at once.
#include <QList>

#include <atomic>
#include <thread>

int main()
{
    QList<int> shared;
    std::atomic<bool> appended {false};
    std::thread first([&] {
        for (int i = 0; i < 100; ++i)
            shared.append(i);
        appended.store(true, std::memory_order_relaxed);
    });
    std::thread second([&] {
        while (!appended.load(std::memory_order_relaxed))
            std::this_thread::yield();
        for (int i = 0; i < 100; ++i)
            shared.append(i);
    });
    first.join();
    second.join();
    return shared.size() == 200 ? 0 : 1;
}
