// A failed allocation anywhere inside an entry point ends the call quietly:
// nothing escapes to the host, nothing is logged, the lock is free and the
// pool holds what it held before or the one detector the call completed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <string>

#include "pool/adm_pool.h"
#include "detector_test_support.h"
#include "failing_allocation.h"
#include "hilog.h"
#include "debug_parameter.h"
#include "host_session.h"
#include "vemoadm/vemo_adm.h"

namespace {

using AdmAudioDelayMeasurement::GetADMPoolInstance;
using vemo_test::FailingAllocation;
using vemo_test::Frames;

// Longer than any short-string buffer, so tags and stage names allocate.
const char *const kLongStage = "a stage name long enough to live on the heap";
constexpr int kMostAllocations = 64;

std::atomic<int> g_statements{0};

// Counts statements without allocating, so only the library's allocations
// are chosen to fail.
class StatementCount {
public:
    StatementCount() { HiLogSetCapture([](const HiLogRecord *, void *) { g_statements.fetch_add(1); }, nullptr, 0); }
    ~StatementCount() { HiLogSetCapture(nullptr, nullptr, 0); }
    int Value() const { return g_statements.load(); }
};

class EntryFailure : public ::testing::Test {
protected:
    void SetUp() override
    {
        vemo_test::DebugParameter on("1");
        EnableADM();
    }
    void TearDown() override { EXPECT_TRUE(vemo_test::SwitchOffRemoving(handles_)); }

    void Feed(int32_t ioHandle, const ADMAudioConfig &cfg)
    {
        handles_.push_back(ioHandle);
        Call(ioHandle, cfg);
    }
    // Feed without the bookkeeping, which allocates: for the call under test.
    void Call(int32_t ioHandle, const ADMAudioConfig &cfg)
    {
        ADMDetect(ioHandle, kLongStage, &cfg, buffer_.samples.data(), buffer_.Bytes());
    }
    // The call under test returned with nothing logged, the writers' mutex
    // free and no reader left counted in.
    void ExpectQuietReturn(int statementsBefore)
    {
        EXPECT_EQ(statements_.Value(), statementsBefore);
        const auto pool = GetADMPoolInstance();
        bool writersFree = false;
        if (pool->Writers().try_lock()) {
            pool->Writers().unlock();
            writersFree = true;
        }
        EXPECT_TRUE(writersFree);
        EXPECT_TRUE(pool->WaitForReaders(std::chrono::steady_clock::now() + std::chrono::seconds(10)));
    }

    const ADMAudioConfig cfg_ = vemo_test::Pcm16(2, 48000);
    const Frames buffer_{480, 2};
    StatementCount statements_;

private:
    std::vector<int32_t> handles_;
};

// First in the binary, so that under ctest it makes the pool.
TEST_F(EntryFailure, PoolIsMadeWithoutTheHeap)
{
    FailingAllocation fail(1);
    EXPECT_NE(GetADMPoolInstance(), nullptr);
    EXPECT_FALSE(fail.Failed());
}

TEST_F(EntryFailure, OpeningAPair)
{
    Feed(1, cfg_);  // a detector to pass during lookup
    Feed(2, cfg_);
    DisableADMByHandle(2);  // recorded for the clean-up, now gone again
    const auto pool = GetADMPoolInstance();
    bool completed = false;
    for (int nth = 1; nth <= kMostAllocations && !completed; ++nth) {
        SCOPED_TRACE(nth);
        const int before = statements_.Value();
        const int32_t countBefore = pool->Count();
        {
            FailingAllocation fail(nth);
            Call(2, cfg_);
            completed = !fail.Failed();
        }
        ExpectQuietReturn(before);
        EXPECT_EQ(pool->Count(), countBefore + (completed ? 1 : 0));
    }
    ASSERT_TRUE(completed);
    // Both pairs are found again rather than opened anew.
    Feed(1, cfg_);
    Feed(2, cfg_);
    EXPECT_EQ(pool->Count(), 2);
}

// Each try uses a fresh pair, removed afterwards: a detector whose set-up
// failed part-way is not fed again here.
TEST_F(EntryFailure, AnalysingABuffer)
{
    Feed(1000, cfg_);  // keeps the pool from emptying
    const auto pool = GetADMPoolInstance();
    bool completed = false;
    for (int32_t nth = 1; nth <= kMostAllocations && !completed; ++nth) {
        SCOPED_TRACE(nth);
        Feed(nth, cfg_);
        const int before = statements_.Value();
        {
            FailingAllocation fail(nth);
            Call(nth, cfg_);
            completed = !fail.Failed();
        }
        ExpectQuietReturn(before);
        EXPECT_EQ(pool->Count(), 2);
        DisableADMByHandle(nth);
    }
    EXPECT_TRUE(completed);
}

TEST_F(EntryFailure, DisablingAHandle)
{
    // The longest handle key, which does not fit a short string.
    Feed(INT32_MIN, cfg_);
    Feed(INT32_MIN, cfg_);
    Feed(3, cfg_);
    const auto pool = GetADMPoolInstance();
    bool completed = false;
    for (int nth = 1; nth <= kMostAllocations && !completed; ++nth) {
        SCOPED_TRACE(nth);
        const int before = statements_.Value();
        {
            FailingAllocation fail(nth);
            DisableADMByHandle(INT32_MIN);
            completed = !fail.Failed();
        }
        if (completed) {
            EXPECT_EQ(statements_.Value(), before + 1);
            EXPECT_EQ(pool->Count(), 1);
        } else {
            ExpectQuietReturn(before);
            EXPECT_EQ(pool->Count(), 2);
        }
    }
    EXPECT_TRUE(completed);
}

} // namespace
