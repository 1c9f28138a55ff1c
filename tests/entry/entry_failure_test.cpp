// A failed allocation anywhere inside an entry point ends the call: nothing
// escapes to the host, the lock is free and the pool holds what it held
// before or the one detector the call completed. Nothing of the catalogue is
// logged; the failure itself is, at the 1st, 2nd, 4th, 8th ... of the process.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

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

constexpr const char *kContainedMark = " contained, the call returned early; failure ";

std::atomic<int> g_statements{0};
std::atomic<int> g_containments{0};
constexpr int kKeptContainments = 16;
char g_containmentLines[kKeptContainments][512];

// Counts statements without allocating, so only the library's allocations
// are chosen to fail; the lines that say a failure was contained are counted
// apart, and the first few kept.
class StatementCount {
public:
    StatementCount()
    {
        HiLogSetCapture(
            [](const HiLogRecord *record, void *) {
                if (std::strstr(record->message, kContainedMark) == nullptr) {
                    g_statements.fetch_add(1);
                    return;
                }
                const int at = g_containments.fetch_add(1);
                if (at < kKeptContainments) {
                    std::strncpy(g_containmentLines[at], record->message, sizeof g_containmentLines[at] - 1);
                }
            },
            nullptr, 0);
    }
    ~StatementCount() { HiLogSetCapture(nullptr, nullptr, 0); }
    int Value() const { return g_statements.load(); }
    static std::vector<std::string> ContainmentLines()
    {
        std::vector<std::string> lines;
        for (int i = 0; i < g_containments.load() && i < kKeptContainments; ++i) {
            lines.emplace_back(g_containmentLines[i]);
        }
        return lines;
    }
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

std::string Containment(const char *entry, int nth)
{
    return std::string(entry) + ": std::bad_alloc" + kContainedMark + std::to_string(nth) +
           " of the process (logged at 1, 2, 4, ...)";
}

// Second, so that its failures are the process's first: nine pairs whose
// opening fails at its first allocation, the stage's copy.
TEST_F(EntryFailure, ContainedFailuresAreLoggedAtEachPowerOfTwo)
{
    const int before = statements_.Value();
    for (int32_t ioHandle = 1; ioHandle <= 9; ++ioHandle) {
        FailingAllocation fail(1);
        Call(ioHandle, cfg_);
        ASSERT_TRUE(fail.Failed());
    }
    EXPECT_EQ(statements_.Value(), before);
    EXPECT_EQ(StatementCount::ContainmentLines(),
              (std::vector<std::string>{Containment("ADMDetect", 1), Containment("ADMDetect", 2),
                                        Containment("ADMDetect", 4), Containment("ADMDetect", 8)}));
    EXPECT_EQ(GetADMPoolInstance()->Count(), 0);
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
