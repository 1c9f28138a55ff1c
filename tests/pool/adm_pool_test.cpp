// The pool's bookkeeping, over a detector stand-in that records its life.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "pool/adm_pool.h"

namespace {

using AdmAudioDelayMeasurement::ADMPool;

// Declared ahead because Journal needs the pool type for its pointer, while the class's own
// constructor and destructor write to the journal.
class RecordingDetector;
using RecordingPool = ADMPool<RecordingDetector>;

// What the stand-ins saw, reset by each test.
struct Journal {
    std::vector<std::string> destroyed;  // tags, in order of destruction
    int constructedWhileWritersHeld = 0;
    int destroyedWhileWritersHeld = 0;
    int nextSerial = 0;                  // of the next stand-in constructed
    // Not owned. Null switches the probing off, and it must be null again before the pool it
    // points to is destroyed.
    RecordingPool *pool = nullptr;       // whose lock the stand-ins probe
};
Journal g_journal;

// Whether another thread could take the pool's writers' mutex at this
// moment, as an audio thread's Open would.
bool WritersFree(RecordingPool &pool)
{
    bool free = false;
    // A second thread is needed: try_lock by a thread that already holds a plain mutex such as
    // std::mutex is undefined, and the caller may be the holder. The join comes before free is
    // read, so the two threads do not touch it at once.
    std::thread probe([&pool, &free] {
        if (pool.Writers().try_lock()) {
            pool.Writers().unlock();
            free = true;
        }
    });
    probe.join();
    return free;
}

// Probes the writers' mutex from inside the pool's own calls: an Open on an
// audio thread must not wait while a detector is constructed or destroyed.
class RecordingDetector {
public:
    explicit RecordingDetector(const std::string &tag) : tag_(tag), serial_(g_journal.nextSerial++)
    {
        if (g_journal.pool != nullptr && !WritersFree(*g_journal.pool)) {
            ++g_journal.constructedWhileWritersHeld;
        }
    }
    ~RecordingDetector()
    {
        g_journal.destroyed.push_back(tag_);
        if (g_journal.pool != nullptr && !WritersFree(*g_journal.pool)) {
            ++g_journal.destroyedWhileWritersHeld;
        }
    }
    std::string GetTag() const { return tag_; }
    int Serial() const { return serial_; }

private:
    std::string tag_;
    int serial_;
};

struct Pair {
    int32_t ioHandle;
    std::string stage;
};

class PoolTest : public ::testing::Test {
protected:
    void SetUp() override { g_journal = Journal{}; }
    // A pool local to a test body is destroyed before TearDown, so its destructors still write to
    // the journal of their own test.
    void TearDown() override { g_journal = Journal{}; }

    void OpenAll(RecordingPool &pool, const std::vector<Pair> &pairs)
    {
        for (const auto &pair : pairs) {
            pool.Open(pair.ioHandle, pair.stage);
        }
    }
    // Tags left in the pool, in their order: destruction runs last to first.
    std::vector<std::string> TagsLeftIn(std::unique_ptr<RecordingPool> pool)
    {
        g_journal.pool = nullptr;
        g_journal.destroyed.clear();
        pool.reset();
        return {g_journal.destroyed.rbegin(), g_journal.destroyed.rend()};
    }
};

struct TagCase {
    int32_t ioHandle;
    std::string stage;
    std::string tag;
};

TEST(PoolTag, IsHandleInDecimalAndStage)
{
    // A stage is appended as it stands, even empty or with a colon of its own, and the handle
    // keeps its sign down to INT32_MIN.
    const TagCase cases[] = {
        {13, "render", "handle=13:render"},
        {-1, "capture", "handle=-1:capture"},
        {5, "", "handle=5:"},
        {0, "a:b", "handle=0:a:b"},
        {INT32_MAX, "x", "handle=2147483647:x"},
        {INT32_MIN, "x", "handle=-2147483648:x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(RecordingPool::GetFullTag(c.ioHandle, c.stage), c.tag);
    }
}

struct LookupCase {
    std::string name;
    std::vector<Pair> opened;
    std::string tag;
    int foundIndex;  // into opened (the stand-ins' serials), -1: not found
};

TEST_F(PoolTest, LookupMatchesTheWholeTagAndFindsTheFirstOpened)
{
    const LookupCase cases[] = {
        {"exact", {{5, "a"}, {5, "b"}}, "handle=5:b", 1},
        {"duplicates find the first", {{5, "b"}, {5, "a"}, {5, "a"}}, "handle=5:a", 1},
        {"no prefix of a longer stage", {{5, "ab"}}, "handle=5:a", -1},
        {"no longer tag of a prefix", {{5, "a"}}, "handle=5:ab", -1},
        {"no prefix of a longer handle", {{50, "a"}}, "handle=5:a", -1},
        {"empty stage", {{5, "a"}, {5, ""}}, "handle=5:", 1},
        {"negative handle", {{1, "a"}, {-1, "a"}}, "handle=-1:a", 1},
        {"empty pool", {}, "handle=5:a", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        g_journal.nextSerial = 0;
        RecordingPool pool;
        OpenAll(pool, c.opened);
        // Held for as long as found is used, and declared after the pool so that it is released
        // before the pool is destroyed, also on the early continue.
        const AdmAudioDelayMeasurement::PoolReadHold reading(pool.Readers());
        const RecordingDetector *found = pool.GetActivePtr(c.tag);
        if (c.foundIndex < 0) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->Serial(), c.foundIndex);
    }
}

struct EraseCase {
    std::string name;
    std::vector<Pair> opened;
    int32_t erased;
    int32_t removed;
    std::vector<std::string> left;
};

TEST_F(PoolTest, EraseRemovesExactlyTheHandlesDetectorsAndKeepsTheOrder)
{
    const EraseCase cases[] = {
        {"two of three", {{5, "a"}, {5, "b"}, {50, "a"}}, 5, 2, {"handle=50:a"}},
        {"handle 1 leaves handle 12", {{1, "render"}, {12, "render"}}, 1, 1, {"handle=12:render"}},
        {"order of the others kept",
         {{1, "a"}, {2, "a"}, {1, "b"}, {3, "a"}, {1, "c"}},
         1,
         3,
         {"handle=2:a", "handle=3:a"}},
        {"adjacent matches", {{2, "a"}, {1, "a"}, {1, "b"}, {1, "c"}, {2, "b"}}, 1, 3, {"handle=2:a", "handle=2:b"}},
        {"duplicates all go", {{5, "a"}, {5, "a"}, {6, "a"}}, 5, 2, {"handle=6:a"}},
        {"empty stage", {{5, ""}, {5, "a"}, {55, ""}}, 5, 2, {"handle=55:"}},
        {"minus one by minus one", {{-1, "a"}, {1, "a"}, {-12, "a"}}, -1, 1, {"handle=1:a", "handle=-12:a"}},
        {"one by one leaves minus one", {{-1, "a"}, {1, "a"}}, 1, 1, {"handle=-1:a"}},
        {"handle without detectors", {{5, "a"}, {6, "a"}}, 7, 0, {"handle=5:a", "handle=6:a"}},
        {"empty pool", {}, 7, 0, {}},
        {"all", {{4, "a"}, {4, "b"}}, 4, 2, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto pool = std::make_unique<RecordingPool>();
        OpenAll(*pool, c.opened);
        // Starts the count at Erase, without the entries TagsLeftIn left from the case before. For
        // "order of the others kept", erasing handle 1 from five detectors destroys three and
        // leaves handle=2:a and handle=3:a.
        g_journal.destroyed.clear();
        EXPECT_EQ(pool->Erase(c.erased), c.removed);
        EXPECT_EQ(g_journal.destroyed.size(), static_cast<size_t>(c.removed));
        EXPECT_EQ(pool->Count(), static_cast<int32_t>(c.left.size()));
        EXPECT_EQ(TagsLeftIn(std::move(pool)), c.left);
    }
}

TEST_F(PoolTest, CountFollowsEveryOpenAndErase)
{
    RecordingPool pool;
    EXPECT_EQ(pool.Count(), 0);
    pool.Open(1, "a");
    // The same handle and stage again adds a second detector instead of replacing the first, and
    // Erase(1) later removes both: 3 falls to 1.
    pool.Open(1, "a");
    pool.Open(2, "a");
    EXPECT_EQ(pool.Count(), 3);
    pool.Erase(3);
    EXPECT_EQ(pool.Count(), 3);
    pool.Erase(1);
    EXPECT_EQ(pool.Count(), 1);
    pool.Erase(2);
    EXPECT_EQ(pool.Count(), 0);
}

TEST_F(PoolTest, DestructionRunsFromTheLastOpenedToTheFirst)
{
    auto pool = std::make_unique<RecordingPool>();
    OpenAll(*pool, {{1, "a"}, {2, "a"}, {1, "b"}});
    pool.reset();
    EXPECT_EQ(g_journal.destroyed, (std::vector<std::string>{"handle=1:b", "handle=2:a", "handle=1:a"}));
}

// Checks the probe itself: if WritersFree answered true regardless, the counts of zero expected in
// the next test would prove nothing.
TEST_F(PoolTest, TheProbeSeesTheWritersMutexHeld)
{
    RecordingPool pool;
    EXPECT_TRUE(WritersFree(pool));
    pool.Writers().lock();
    EXPECT_FALSE(WritersFree(pool));
    pool.Writers().unlock();
    EXPECT_TRUE(WritersFree(pool));
}

// Writers wait for neither: Open builds its detector before it takes the
// writers' mutex, Erase destroys its detectors, in the order opened, after
// releasing it.
TEST_F(PoolTest, DetectorsAreBuiltAndDestroyedOutsideTheWritersMutex)
{
    RecordingPool pool;
    g_journal.pool = &pool;
    OpenAll(pool, {{1, "a"}, {2, "a"}, {1, "b"}});
    EXPECT_EQ(g_journal.constructedWhileWritersHeld, 0);
    pool.Erase(1);
    EXPECT_EQ(g_journal.destroyed, (std::vector<std::string>{"handle=1:a", "handle=1:b"}));
    EXPECT_EQ(g_journal.destroyedWhileWritersHeld, 0);
    g_journal.pool = nullptr;
}

// More detectors of one handle than a 16-bit counter holds.
TEST_F(PoolTest, EraseCountsPast32767)
{
    // A signed 16-bit count would wrap to 40000 - 65536 = -25536. g_journal.pool stays null here,
    // which also spares a thread for each construction and destruction.
    constexpr int32_t kDetectors = 40000;
    RecordingPool pool;
    for (int32_t i = 0; i < kDetectors; ++i) {
        pool.Open(7, std::to_string(i));
    }
    pool.Open(8, "kept");
    EXPECT_EQ(pool.Erase(7), kDetectors);
    EXPECT_EQ(pool.Count(), 1);
}

} // namespace
