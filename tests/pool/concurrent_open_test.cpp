// Opens made at once cost about one build each, however many are made: T
// threads released together each open a pair of their own, and each counts
// the over-aligned allocations its own Open makes (its detector's holder and
// the index blocks it builds). An opener sent back to build again by every
// other's publication makes as many blocks as there are openers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "allocation_hook.h"
#include "pool/adm_pool.h"

namespace {

using AdmAudioDelayMeasurement::PairTag;
using AdmAudioDelayMeasurement::PoolReadHold;

class TaggedDetector {
public:
    explicit TaggedDetector(const std::string &tag) : tag_(tag) {}
    const std::string &Tag() const { return tag_; }

private:
    std::string tag_;
};
using TaggedPool = AdmAudioDelayMeasurement::ADMPool<TaggedDetector>;

// Most over-aligned allocations one Open may make: its holder, and a few
// index blocks should others' publications outgrow the one it made.
constexpr int kMostAlignedPerOpen = 4;

thread_local bool t_counting = false;
thread_local int t_aligned = 0;

// Allocates nothing.
void CountAligned(std::size_t alignment)
{
    if (t_counting && alignment > alignof(std::max_align_t)) {
        ++t_aligned;
    }
}

struct ConcurrentCase {
    std::string name;
    int threads;
    int openedBefore;  // detectors already there, on other handles
};

void PrintTo(const ConcurrentCase &c, std::ostream *os) { *os << c.name; }

class ConcurrentOpen : public ::testing::TestWithParam<ConcurrentCase> {
protected:
    void SetUp() override { vemo_test::SetAllocationHook(CountAligned); }
    void TearDown() override { vemo_test::SetAllocationHook(nullptr); }
};

const std::string kStage = "primary_output_mixer";

TEST_P(ConcurrentOpen, EachOpenBuildsAboutOnce)
{
    const ConcurrentCase &c = GetParam();
    TaggedPool pool;
    for (int i = 0; i < c.openedBefore; ++i) {
        pool.Open(-1 - i, kStage);
    }
    std::atomic<int> arrived{0};
    std::vector<int> aligned(static_cast<size_t>(c.threads), 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < c.threads; ++i) {
        threads.emplace_back([&, i] {
            // Every thread at the start before any of them opens.
            arrived.fetch_add(1);
            while (arrived.load() < c.threads) {
                std::this_thread::yield();
            }
            t_counting = true;
            pool.Open(i, kStage);
            t_counting = false;
            aligned[static_cast<size_t>(i)] = t_aligned;
        });
    }
    for (auto &t : threads) {
        t.join();
    }
    const int most = *std::max_element(aligned.begin(), aligned.end());
    EXPECT_LE(most, kMostAlignedPerOpen);
    EXPECT_GE(*std::min_element(aligned.begin(), aligned.end()), 2);  // the holder and a block: the count sees them
    EXPECT_EQ(pool.Count(), c.openedBefore + c.threads);
    const PoolReadHold reading(pool.Readers());
    for (int i = 0; i < c.threads; ++i) {
        const TaggedDetector *found = pool.GetActivePtr(PairTag(i, kStage));
        ASSERT_NE(found, nullptr) << i;
        EXPECT_EQ(found->Tag(), TaggedPool::GetFullTag(i, kStage));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConcurrentOpen,
                         ::testing::Values(ConcurrentCase{"FewIntoEmpty", 8, 0},
                                           ConcurrentCase{"ManyIntoEmpty", 512, 0},
                                           ConcurrentCase{"ManyAmongMany", 512, 3000}),
                         [](const ::testing::TestParamInfo<ConcurrentCase> &param) { return param.param.name; });

} // namespace
