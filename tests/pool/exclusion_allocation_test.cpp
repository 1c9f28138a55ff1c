// Open and Erase allocate nothing while they hold the writers' mutex, which
// an audio thread's Open may wait for: every heap allocation made while the
// watched pool's writers' mutex is held is counted. The test runs on one
// thread, so a held mutex can only be the pool's own hold.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "allocation_hook.h"
#include "pool/adm_pool.h"

namespace {

class TaggedDetector {
public:
    explicit TaggedDetector(const std::string &tag) : tag_(tag) {}
    std::string GetTag() const { return tag_; }

private:
    std::string tag_;
};
using TaggedPool = AdmAudioDelayMeasurement::ADMPool<TaggedDetector>;

TaggedPool *g_watched = nullptr;
int g_whileHeld = 0;
int g_outside = 0;

// Allocates nothing.
void Watch(std::size_t)
{
    if (g_watched == nullptr) {
        return;
    }
    if (g_watched->Writers().try_lock()) {
        g_watched->Writers().unlock();
        ++g_outside;
    } else {
        ++g_whileHeld;
    }
}

// Long enough that every tag lives on the heap.
const std::string kStage = "primary_output_mixer_stage";

struct Pair {
    int32_t ioHandle;
    std::string stage;
};

struct ExclusionCase {
    std::string name;
    std::vector<Pair> before;  // opened unwatched
    std::vector<Pair> opened;  // opened watched
    std::vector<int32_t> erased;
    bool allocates = true;  // an erase of nothing allocates nothing at all
};

void PrintTo(const ExclusionCase &c, std::ostream *os) { *os << c.name; }

std::vector<Pair> Many(int32_t handles, int stagesEach)
{
    std::vector<Pair> pairs;
    for (int32_t h = 0; h < handles; ++h) {
        for (int s = 0; s < stagesEach; ++s) {
            pairs.push_back({h, kStage + std::to_string(s)});
        }
    }
    return pairs;
}

class ExclusionAllocation : public ::testing::TestWithParam<ExclusionCase> {
protected:
    void SetUp() override { vemo_test::SetAllocationHook(Watch); }
    void TearDown() override
    {
        g_watched = nullptr;
        vemo_test::SetAllocationHook(nullptr);
    }
};

TEST_P(ExclusionAllocation, NoneWhileTheWritersMutexIsHeld)
{
    const ExclusionCase &c = GetParam();
    TaggedPool pool;
    for (const Pair &p : c.before) {
        pool.Open(p.ioHandle, p.stage);
    }
    g_whileHeld = 0;
    g_outside = 0;
    g_watched = &pool;
    for (const Pair &p : c.opened) {
        pool.Open(p.ioHandle, p.stage);
    }
    for (const int32_t ioHandle : c.erased) {
        pool.Erase(ioHandle);
    }
    g_watched = nullptr;
    EXPECT_EQ(g_whileHeld, 0);
    EXPECT_EQ(g_outside > 0, c.allocates);  // the watch saw the calls' own allocations
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExclusionAllocation,
    ::testing::Values(ExclusionCase{"OpenIntoEmpty", {}, {{1, kStage}}, {}},
                      ExclusionCase{"OpenAmongMany", Many(250, 4), {{9999, kStage}}, {}},
                      ExclusionCase{"OpenDuplicate", {{1, kStage}}, {{1, kStage}}, {}},
                      ExclusionCase{"EraseSomeAmongMany", Many(250, 4), {}, {7, 123}},
                      ExclusionCase{"EraseWithDuplicates", {{1, kStage}, {1, kStage}, {2, kStage}}, {}, {1}},
                      ExclusionCase{"EraseEverything", Many(3, 4), {}, {0, 1, 2}},
                      ExclusionCase{"EraseNothing", Many(3, 4), {}, {42}, false}),
    [](const ::testing::TestParamInfo<ExclusionCase> &param) { return param.param.name; });

// The watch itself: an allocation while the mutex is held is counted.
TEST_F(ExclusionAllocation, TheWatchCountsAnAllocationWhileTheMutexIsHeld)
{
    TaggedPool pool;
    g_whileHeld = 0;
    g_watched = &pool;
    pool.Writers().lock();
    static void *volatile allocated = nullptr;  // kept, so the allocation is made
    allocated = ::operator new(16);
    pool.Writers().unlock();
    ::operator delete(allocated);
    g_watched = nullptr;
    EXPECT_EQ(g_whileHeld, 1);
}

} // namespace
