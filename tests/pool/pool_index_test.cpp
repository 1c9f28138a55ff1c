// The pool's tag index: the audio thread's lookup by pair finds exactly what
// the lookup by whole tag finds, and no erased detector is ever found again.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "pool/adm_pool.h"

namespace {

using AdmAudioDelayMeasurement::ADMPool;
using AdmAudioDelayMeasurement::PairTag;

// Runs on across detectors and tests, so each test sets it back to 0 before its first Open. A
// plain int is enough because these tests open from one thread.
int g_nextSerial = 0;

// Carries a serial beside its tag, so that two detectors with equal tags can be told apart and a
// test can say which of them was found.
class SerialDetector {
public:
    explicit SerialDetector(const std::string &tag) : tag_(tag), serial_(g_nextSerial++) {}
    std::string GetTag() const { return tag_; }
    int Serial() const { return serial_; }

private:
    std::string tag_;
    int serial_;
};
using SerialPool = ADMPool<SerialDetector>;

struct Pair {
    int32_t ioHandle;
    std::string stage;
};

// Serial of the detector found, -1 for none; both lookups must agree.
int Found(SerialPool &pool, const Pair &pair)
{
    // Held across both lookups and the Serial() read, because a detector found is only sure to
    // stay valid while the reader is counted in. The return value is computed before the hold is
    // released.
    const AdmAudioDelayMeasurement::PoolReadHold reading(pool.Readers());
    const SerialDetector *byPair = pool.GetActivePtr(PairTag(pair.ioHandle, pair.stage));
    const SerialDetector *byTag = pool.GetActivePtr(SerialPool::GetFullTag(pair.ioHandle, pair.stage));
    EXPECT_EQ(byPair, byTag);
    return byPair == nullptr ? -1 : byPair->Serial();
}

struct Expected {
    Pair pair;
    int serial;  // -1: not found
};

// A scenario run in field order: open, erase, reopen, look up. Erasing goes by handle alone, so it
// takes every stage and duplicate of that handle.
struct IndexCase {
    std::string name;
    std::vector<Pair> opened;   // serials count from 0 in this order
    std::vector<int32_t> erased;
    std::vector<Pair> reopened;  // after the erasures
    std::vector<Expected> lookups;
};

void PrintTo(const IndexCase &c, std::ostream *os) { *os << c.name; }

class PoolIndex : public ::testing::TestWithParam<IndexCase> {};

TEST_P(PoolIndex, LookupFindsTheFirstDetectorLeftWithTheTag)
{
    const IndexCase &c = GetParam();
    // The expected serials are positions in opening order, which holds only if counting restarts
    // for each case.
    g_nextSerial = 0;
    SerialPool pool;
    for (const Pair &pair : c.opened) {
        pool.Open(pair.ioHandle, pair.stage);
    }
    for (const int32_t ioHandle : c.erased) {
        pool.Erase(ioHandle);
    }
    // Serials carry on from the first opens and erased ones are not reused: after three opens, the
    // first reopened detector has serial 3.
    for (const Pair &pair : c.reopened) {
        pool.Open(pair.ioHandle, pair.stage);
    }
    for (const Expected &e : c.lookups) {
        // Cut to 40 characters so that the 5000-character stages don't flood a failure message.
        SCOPED_TRACE(SerialPool::GetFullTag(e.pair.ioHandle, e.pair.stage).substr(0, 40));
        EXPECT_EQ(Found(pool, e.pair), e.serial);
    }
}

const std::string kLongStage(5000, 'x');
// Same length as kLongStage and different only in the last character, so a comparison that stopped
// early would wrongly match.
const std::string kLongStageOtherEnd = std::string(4999, 'x') + "y";

INSTANTIATE_TEST_SUITE_P(
    Cases, PoolIndex,
    ::testing::Values(
        IndexCase{"Exact", {{5, "a"}, {5, "b"}}, {}, {}, {{{5, "b"}, 1}, {{5, "a"}, 0}, {{5, "c"}, -1}}},
        IndexCase{"DuplicatesFindTheFirst", {{5, "b"}, {5, "a"}, {5, "a"}}, {}, {}, {{{5, "a"}, 1}}},
        IndexCase{"StagePrefixes", {{5, "ab"}, {6, "a"}}, {}, {}, {{{5, "a"}, -1}, {{6, "ab"}, -1}, {{5, "ab"}, 0}}},
        IndexCase{"HandlePrefixes", {{50, "a"}, {-5, "a"}}, {}, {}, {{{5, "a"}, -1}, {{-5, "a"}, 1}}},
        // "handle=1:2:x" against the key "handle=12:" and the stage "x".
        IndexCase{"ColonInTheStage", {{1, "2:x"}}, {}, {}, {{{12, "x"}, -1}, {{1, "2:x"}, 0}}},
        IndexCase{"EmptyStage", {{5, "a"}, {5, ""}}, {}, {}, {{{5, ""}, 1}}},
        IndexCase{"ExtremeHandles",
                  {{INT32_MIN, "a"}, {INT32_MAX, "a"}},
                  {},
                  {},
                  {{{INT32_MIN, "a"}, 0}, {{INT32_MAX, "a"}, 1}, {{0, "a"}, -1}}},
        IndexCase{"LongStages", {{5, kLongStage}}, {}, {}, {{{5, kLongStage}, 0}, {{5, kLongStageOtherEnd}, -1}}},
        IndexCase{"ErasedHandleIsGoneOthersStay",
                  {{5, "a"}, {50, "a"}, {5, "b"}},
                  {5},
                  {},
                  {{{5, "a"}, -1}, {{5, "b"}, -1}, {{50, "a"}, 1}}},
        IndexCase{"HandleOneLeavesTwelveAndMinusOne",
                  {{12, "render"}, {1, "render"}, {-1, "render"}},
                  {1},
                  {},
                  {{{12, "render"}, 0}, {{1, "render"}, -1}, {{-1, "render"}, 2}}},
        IndexCase{"DuplicatesSurviveAnotherHandlesErase", {{5, "a"}, {6, "a"}, {5, "a"}}, {6}, {}, {{{5, "a"}, 0}}},
        IndexCase{"ReopenedAfterEraseFindsTheNewOne",
                  {{5, "a"}, {5, "a"}, {6, "a"}},
                  {5},
                  {{5, "a"}},
                  {{{5, "a"}, 3}, {{6, "a"}, 2}}},
        IndexCase{"ReopenedBesideItsDuplicate", {{5, "a"}}, {}, {{5, "a"}}, {{{5, "a"}, 0}}}),
    [](const ::testing::TestParamInfo<IndexCase> &param) { return param.param.name; });

// The index as a plain list in opening order, against which the pool's
// answers are checked.
class Reference {
public:
    void Open(const Pair &pair) { open_.push_back({pair, serial_++}); }
    void Erase(int32_t ioHandle)
    {
        // remove_if keeps the order of what stays, so the first match in Find is still the
        // earliest opened detector left.
        open_.erase(std::remove_if(open_.begin(), open_.end(), [ioHandle](const Opened &o) { return o.pair.ioHandle == ioHandle; }),
                    open_.end());
    }
    int Find(const Pair &pair) const
    {
        for (const Opened &o : open_) {
            if (o.pair.ioHandle == pair.ioHandle && o.pair.stage == pair.stage) {
                return o.serial;
            }
        }
        return -1;
    }

private:
    struct Opened {
        Pair pair;
        int serial;
    };
    std::vector<Opened> open_;
    int serial_ = 0;
};

struct GrowthCase {
    std::string name;
    int handles;  // io handles in use
    int stages;   // stage names in use
    int steps;    // opens and erases, one erase in `eraseEvery`
    int eraseEvery;
};

void PrintTo(const GrowthCase &c, std::ostream *os) { *os << c.name; }

class PoolIndexGrowth : public ::testing::TestWithParam<GrowthCase> {};

// Pools big enough that Opens add to a short newer run beside an older one,
// fold the two together and start again: every answer stays the first
// detector left with the tag, whichever run holds it.
TEST_P(PoolIndexGrowth, LookupAgreesWithThePlainListAtEveryStep)
{
    const GrowthCase &c = GetParam();
    g_nextSerial = 0;
    SerialPool pool;
    Reference reference;
    // A fixed seed repeats the same draws on every run, so a failing step can be reproduced.
    uint32_t random = 12345;
    const auto next = [&random](int bound) {
        // Unsigned arithmetic wraps without undefined behaviour. The lowest 8 bits are dropped
        // because in a generator of this kind they repeat after short periods. The bound must be
        // above zero.
        random = random * 1103515245u + 12345u;
        return static_cast<int>((random >> 8) % static_cast<uint32_t>(bound));
    };
    // Spreads the handles over both signs when there are enough of them: h = 0 gives -100, h = 14
    // gives -2 and h = 15 gives 5.
    const auto pairAt = [&](int h, int s) { return Pair{h * 7 - 100, "stage" + std::to_string(s)}; };
    for (int step = 0; step < c.steps; ++step) {
        // Erases on the last step of each group: with eraseEvery 7, at steps 6, 13, 20 and so on,
        // so opens always come first.
        if (step % c.eraseEvery == c.eraseEvery - 1) {
            // Only the handle matters here, so the stage is fixed at 0. The handle may have
            // nothing open, in which case neither side changes.
            const int32_t ioHandle = pairAt(next(c.handles), 0).ioHandle;
            pool.Erase(ioHandle);
            reference.Erase(ioHandle);
        } else {
            const Pair pair = pairAt(next(c.handles), next(c.stages));
            pool.Open(pair.ioHandle, pair.stage);
            reference.Open(pair);
        }
        // Probes are drawn from all possible pairs, not just the open ones, so answers of "not
        // found" are checked too. The assertion ends the test at the first disagreement and names
        // its step.
        for (int probe = 0; probe < 4; ++probe) {
            const Pair pair = pairAt(next(c.handles), next(c.stages));
            ASSERT_EQ(Found(pool, pair), reference.Find(pair)) << "step " << step;
        }
    }
}

// The first case draws from 3 * 5 = 15 pairs in 1500 steps, so most opens are duplicates. The
// second has 1200 pairs and only 7 erases, which lets the pool grow large. The third erases 285
// times, so it keeps shrinking between opens.
INSTANTIATE_TEST_SUITE_P(Cases, PoolIndexGrowth,
                         ::testing::Values(GrowthCase{"FewHandlesManyDuplicates", 3, 5, 1500, 50},
                                           GrowthCase{"ManyPairsRareErases", 40, 30, 3000, 400},
                                           GrowthCase{"ErasesOften", 20, 10, 2000, 7}),
                         [](const ::testing::TestParamInfo<GrowthCase> &param) { return param.param.name; });

} // namespace
