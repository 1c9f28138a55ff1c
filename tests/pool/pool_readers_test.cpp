// The pool's reader-writer lock on its own: exclusion under load, with holds
// long enough that readers block behind writers and writers sleep while
// waiting for readers, and a writer that waits holds off readers arriving
// after it. Bounded by iteration counts; run it under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "vemoadm/adm_pool_lock.h"

namespace {

using AdmAudioDelayMeasurement::PoolLock;
using std::chrono::microseconds;

struct StressCase {
    std::string name;
    int readers;
    int writers;
    int readerIterations;
    int writerIterations;
    microseconds readerHold;  // every 16th shared hold lasts this long
    microseconds writerHold;  // every 16th exclusive hold lasts this long
};

void PrintTo(const StressCase &c, std::ostream *os) { *os << c.name; }

class PoolLockStress : public ::testing::TestWithParam<StressCase> {};

TEST_P(PoolLockStress, NoReaderMeetsAWriterAndNoWriterAnother)
{
    const StressCase &c = GetParam();
    PoolLock lock;
    std::atomic<int> readersInside{0};
    std::atomic<int> writersInside{0};
    std::atomic<int> violations{0};
    int guarded = 0;  // plain: ThreadSanitizer reports any access the lock does not order
    std::atomic<bool> go{false};

    std::vector<std::thread> threads;
    for (int r = 0; r < c.readers; ++r) {
        threads.emplace_back([&] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            int seen = 0;
            for (int i = 0; i < c.readerIterations; ++i) {
                lock.lock_shared();
                readersInside.fetch_add(1);
                if (writersInside.load() != 0) {
                    violations.fetch_add(1);
                }
                if (guarded < seen) {  // writers only count up
                    violations.fetch_add(1);
                }
                seen = guarded;
                if (i % 16 == 0) {
                    std::this_thread::sleep_for(c.readerHold);
                }
                readersInside.fetch_sub(1);
                lock.unlock_shared();
            }
        });
    }
    for (int w = 0; w < c.writers; ++w) {
        threads.emplace_back([&] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            for (int i = 0; i < c.writerIterations; ++i) {
                lock.lock();
                if (writersInside.fetch_add(1) != 0 || readersInside.load() != 0) {
                    violations.fetch_add(1);
                }
                ++guarded;
                if (i % 16 == 0) {
                    std::this_thread::sleep_for(c.writerHold);
                }
                writersInside.fetch_sub(1);
                lock.unlock();
            }
        });
    }
    go.store(true);
    for (auto &t : threads) {
        t.join();
    }
    EXPECT_EQ(violations.load(), 0);
    EXPECT_EQ(guarded, c.writers * c.writerIterations);
    // Nothing is left held: a writer gets in at once.
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PoolLockStress,
    ::testing::Values(StressCase{"ManyReadersFewWriters", 8, 2, 4000, 400, microseconds(0), microseconds(0)},
                      StressCase{"WritersOnly", 0, 4, 0, 2000, microseconds(0), microseconds(0)},
                      // Readers outlast their spin and block on the writer.
                      StressCase{"LongWriterHolds", 6, 2, 1000, 200, microseconds(0), microseconds(200)},
                      // Writers outlast their spin and sleep while readers finish.
                      StressCase{"LongReaderHolds", 6, 2, 800, 200, microseconds(200), microseconds(0)}),
    [](const ::testing::TestParamInfo<StressCase> &param) { return param.param.name; });

// With a reader inside, a writer waits; a reader that comes after the writer
// must not get in ahead of it, or a steady stream of readers keeps writers
// out for as long as it lasts.
TEST(PoolLock, AWaitingWriterHoldsOffLaterReaders)
{
    PoolLock lock;
    lock.lock_shared();
    std::atomic<bool> writerIn{false};
    std::thread writer([&] {
        lock.lock();
        writerIn.store(true);
        lock.unlock();
    });
    bool refused = false;
    std::thread lateReader([&] {
        // Bounded: about two seconds of asking.
        for (int attempt = 0; attempt < 2000 && !refused; ++attempt) {
            if (lock.try_lock_shared()) {
                lock.unlock_shared();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            } else {
                refused = true;
            }
        }
    });
    lateReader.join();
    EXPECT_TRUE(refused);
    EXPECT_FALSE(writerIn.load());  // still waiting for the first reader
    lock.unlock_shared();
    writer.join();
    EXPECT_TRUE(writerIn.load());
    EXPECT_TRUE(lock.try_lock_shared());
    lock.unlock_shared();
}

} // namespace
