// Readers never wait and writers wait for them: what a reader found stays
// valid until it leaves, Erase waits for the readers that may hold what it
// removed and for no later one, and Open waits for no reader at all. Waits
// that would hang if the pool were wrong are bounded and fail instead. The
// stress cases run under the sanitizers too: a detector freed under a
// reader is a use after free to AddressSanitizer and a race to
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pool/adm_pool.h"

namespace {

using AdmAudioDelayMeasurement::ADMPool;
using AdmAudioDelayMeasurement::PairTag;
using AdmAudioDelayMeasurement::PoolReadHold;
using AdmAudioDelayMeasurement::ReaderSlots;
using AdmAudioDelayMeasurement::ReaderTicket;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr auto kHangBound = std::chrono::seconds(20);

// Tags of the detectors destroyed so far.
class Graveyard {
public:
    void Bury(const std::string &tag)
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        tags_.push_back(tag);
    }
    bool Holds(const std::string &tag) const
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        for (const auto &t : tags_) {
            if (t == tag) {
                return true;
            }
        }
        return false;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> tags_;
};
Graveyard g_graveyard;

class MortalDetector {
public:
    explicit MortalDetector(const std::string &tag) : tag_(tag) {}
    ~MortalDetector() { g_graveyard.Bury(tag_); }
    const std::string &Tag() const { return tag_; }

private:
    std::string tag_;
};
using MortalPool = ADMPool<MortalDetector>;

// Runs `body` on a thread of its own; Done() waits for it, for a bounded time.
class Task {
public:
    template <typename Body>
    explicit Task(Body body) : future_(std::async(std::launch::async, std::move(body)))
    {
    }
    bool Done() { return future_.wait_for(kHangBound) == std::future_status::ready; }
    bool DoneWithin(milliseconds bound) { return future_.wait_for(bound) == std::future_status::ready; }

private:
    std::future<void> future_;
};

// A reader that counts itself in, finds `tag`, and stays until told to leave.
class StayingReader {
public:
    StayingReader(MortalPool &pool, const std::string &tag)
        : task_([this, &pool, tag] {
              const PoolReadHold reading(pool.Readers());
              const MortalDetector *found = pool.GetActivePtr(tag);
              foundTag_ = found == nullptr ? "" : found->Tag();
              inside_.set_value();
              leave_.get_future().wait();
              // Still readable: nothing it found was freed under it.
              stillThere_ = found == nullptr || (!g_graveyard.Holds(tag) && found->Tag() == tag);
          })
    {
        inside_.get_future().wait();
    }
    ~StayingReader() { Leave(); }
    const std::string &FoundTag() const { return foundTag_; }
    bool Leave()
    {
        if (!left_) {
            left_ = true;
            leave_.set_value();
        }
        return task_.Done() && stillThere_;
    }

private:
    std::promise<void> inside_;
    std::promise<void> leave_;
    std::string foundTag_;
    bool stillThere_ = false;
    bool left_ = false;
    Task task_;
};

TEST(PoolReaders, AnErasedDetectorOutlivesTheReaderThatFoundIt)
{
    MortalPool pool;
    pool.Open(1, "kept-by-reader");
    const std::string tag = MortalPool::GetFullTag(1, "kept-by-reader");
    StayingReader reader(pool, tag);
    ASSERT_EQ(reader.FoundTag(), tag);
    std::atomic<int32_t> removed{-1};
    Task erase([&] { removed = pool.Erase(1); });
    // The erase has unpublished the detector but must wait for the reader.
    EXPECT_FALSE(erase.DoneWithin(milliseconds(50)));
    EXPECT_FALSE(g_graveyard.Holds(tag));
    EXPECT_EQ(pool.Count(), 0);
    EXPECT_TRUE(reader.Leave());
    ASSERT_TRUE(erase.Done());
    EXPECT_EQ(removed.load(), 1);
    EXPECT_TRUE(g_graveyard.Holds(tag));
}

// The audio thread's Open must not wait for a reader that a busier thread
// keeps off the CPU, whatever it replaces.
TEST(PoolReaders, OpenWaitsForNoReader)
{
    MortalPool pool;
    pool.Open(2, "read");
    StayingReader reader(pool, MortalPool::GetFullTag(2, "read"));
    Task opens([&] {
        for (int i = 0; i < 100; ++i) {
            pool.Open(3, std::to_string(i));
        }
    });
    ASSERT_TRUE(opens.Done());
    EXPECT_EQ(pool.Count(), 101);
    EXPECT_TRUE(reader.Leave());
}

// A reader that came after the erase had unpublished its detectors and
// started its grace period cannot hold them, and the erase does not wait for
// it.
TEST(PoolReaders, EraseWaitsForNoReaderThatCameAfterIt)
{
    MortalPool pool;
    pool.Open(4, "erased");
    pool.Open(5, "other");
    const std::string erasedTag = MortalPool::GetFullTag(4, "erased");
    auto before = std::make_unique<StayingReader>(pool, erasedTag);
    Task erase([&] { pool.Erase(4); });
    // The count drops as the erase publishes, and the erase starts its grace
    // period before it lets the writers' mutex go.
    const Clock::time_point giveUp = Clock::now() + kHangBound;
    while (pool.Count() != 1 && Clock::now() < giveUp) {
        std::this_thread::yield();
    }
    ASSERT_EQ(pool.Count(), 1);
    pool.Writers().lock();
    pool.Writers().unlock();
    auto after = std::make_unique<StayingReader>(pool, erasedTag);
    EXPECT_EQ(after->FoundTag(), "");
    EXPECT_FALSE(erase.DoneWithin(milliseconds(20)));  // still waiting for the earlier one
    EXPECT_TRUE(before->Leave());
    EXPECT_TRUE(erase.Done());
    EXPECT_TRUE(g_graveyard.Holds(erasedTag));
    EXPECT_TRUE(after->Leave());
}

// A reader that stays past the pool's wait: Erase gives up on it and leaves
// what it removed allocated (the reader still reads it), later Erases do not
// wait for it again and leave theirs too, Opens go on, and once it has left
// the next Erase frees everything.
TEST(PoolReaders, EraseGivesUpOnAReaderThatStaysAndFreesOnceItHasLeft)
{
    constexpr milliseconds kWait(50);
    MortalPool pool(kWait);
    std::vector<std::string> tags;
    for (int32_t ioHandle = 1; ioHandle <= 3; ++ioHandle) {
        pool.Open(ioHandle, "stop");
        tags.push_back(MortalPool::GetFullTag(ioHandle, "stop"));
    }
    StayingReader reader(pool, tags[0]);
    ASSERT_EQ(reader.FoundTag(), tags[0]);
    for (const int32_t ioHandle : {1, 2}) {
        SCOPED_TRACE(ioHandle);
        MortalPool::Erased erased{-1, -1};
        const Clock::time_point start = Clock::now();
        Task erase([&] { erased = pool.Erase(ioHandle, [] {}, nullptr); });
        const bool returned = erase.Done();
        if (!returned) {
            (void)reader.Leave();  // so that the failed case ends
        }
        ASSERT_TRUE(returned);
        if (ioHandle == 1) {
            EXPECT_GE(Clock::now() - start, kWait);
        }
        EXPECT_EQ(erased.removed, 1);
        EXPECT_EQ(erased.unfreed, 1);
        EXPECT_FALSE(g_graveyard.Holds(tags[static_cast<size_t>(ioHandle - 1)]));
    }
    pool.Open(4, "stop");
    EXPECT_EQ(pool.Count(), 2);
    EXPECT_TRUE(reader.Leave());  // what it found was not freed under it
    Task erase([&] { EXPECT_EQ(pool.Erase(3, [] {}, nullptr).unfreed, 0); });
    ASSERT_TRUE(erase.Done());
    for (const std::string &tag : tags) {
        EXPECT_TRUE(g_graveyard.Holds(tag)) << tag;
    }
}

TEST(PoolReaders, WaitForReadersGivesUpAtItsDeadlineAndNotBefore)
{
    MortalPool pool;
    EXPECT_TRUE(pool.WaitForReaders(Clock::now() + kHangBound));
    StayingReader reader(pool, "handle=9:none");
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(pool.WaitForReaders(start + milliseconds(30)));
    EXPECT_GE(Clock::now() - start, milliseconds(30));
    EXPECT_TRUE(reader.Leave());
    EXPECT_TRUE(pool.WaitForReaders(Clock::now() + kHangBound));
}

// A writer that is itself counted in (an entry point's Open) must not wait
// for its own count.
TEST(PoolReaders, TheCallersOwnTicketIsNotWaitedFor)
{
    ReaderSlots readers;
    const ReaderTicket own = readers.Enter();
    const uint32_t phase = readers.Flip();
    EXPECT_FALSE(readers.Drained(phase));
    EXPECT_TRUE(readers.Drained(phase, &own));
    const ReaderTicket later = readers.Enter();  // counted in the new phase
    EXPECT_TRUE(readers.Drained(phase, &own));
    ReaderSlots::Leave(own);
    EXPECT_TRUE(readers.Drained(phase));
    EXPECT_FALSE(readers.Drained(phase + 1));
    ReaderSlots::Leave(later);
    EXPECT_TRUE(readers.Drained(phase + 1));
}

struct StressCase {
    std::string name;
    int readers;
    int writers;
    int writerCycles;  // Open-and-Erase pairs per writer, at most
};

// The writers stop after this long even with cycles left: a build that runs
// threads one at a time (valgrind) gets through fewer.
constexpr auto kStressFor = std::chrono::seconds(1);

void PrintTo(const StressCase &c, std::ostream *os) { *os << c.name; }

class PoolReadersStress : public ::testing::TestWithParam<StressCase> {};

// Readers look up pairs that writers open and erase meanwhile, and read the
// detectors they find; each finds either nothing or the detector of its tag.
TEST_P(PoolReadersStress, ReadersFindLiveDetectorsOrNothing)
{
    const StressCase &c = GetParam();
    MortalPool pool;
    pool.Open(0, "stable");
    const std::string stages[] = {"churn0", "churn1"};
    const Clock::time_point end = Clock::now() + kStressFor;
    std::atomic<bool> stop{false};
    std::atomic<int> mismatches{0};
    std::atomic<int> foundStable{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < c.readers; ++r) {
        readers.emplace_back([&, r] {
            for (int i = 0; !stop.load(std::memory_order_relaxed); ++i) {
                const int32_t ioHandle = i % (c.writers + 1);
                const PairTag tag(ioHandle, ioHandle == 0 ? std::string_view("stable") : stages[r % 2]);
                const PoolReadHold reading(pool.Readers());
                const MortalDetector *found = pool.GetActivePtr(tag);
                if (found != nullptr && found->Tag() != tag.ToString()) {
                    mismatches.fetch_add(1);
                }
                if (ioHandle == 0 && found != nullptr) {
                    foundStable.fetch_add(1, std::memory_order_relaxed);
                }
            }
        });
    }
    std::vector<std::thread> writers;
    for (int w = 1; w <= c.writers; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < c.writerCycles && Clock::now() < end; ++i) {
                pool.Open(w, stages[0]);
                pool.Open(w, stages[1]);
                pool.Erase(w);
            }
        });
    }
    for (auto &t : writers) {
        t.join();
    }
    stop.store(true);
    for (auto &t : readers) {
        t.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
    if (c.readers > 0) {
        EXPECT_GT(foundStable.load(), 0);
    }
    EXPECT_EQ(pool.Count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, PoolReadersStress,
                         ::testing::Values(StressCase{"ManyReadersFewWriters", 8, 2, 500},
                                           StressCase{"WritersOnly", 0, 4, 500},
                                           StressCase{"WritersOutnumberReaders", 2, 6, 300}),
                         [](const ::testing::TestParamInfo<StressCase> &param) { return param.param.name; });

} // namespace
