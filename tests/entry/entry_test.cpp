// The host's C interface: the switch, the pointer check, opening on the first
// buffer and the two ways of disabling, observed through the log and the pool.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "pool/adm_pool.h"
#include "detector_test_support.h"
#include "debug_parameter.h"
#include "host_session.h"
#include "log_capture.h"
#include "vemoadm/vemo_adm.h"

namespace {

using AdmAudioDelayMeasurement::GetADMPoolInstance;
using vemo_test::DebugParameter;
using vemo_test::Frames;
using virtual_host::LogRecord;
using vemo_test::Pcm16;

// Plays a host that enables measurement, feeds buffers and disables handles, and judges each step
// by the captured log records and by the number of detectors in the process-wide pool. The switch
// and the pool outlive a test, so tests note the handles they open detectors for, and the
// fixture's teardown removes those and switches off. Feed notes its handle itself; a test that
// calls ADMDetect or the pool directly has to call Use. Log checks cover everything since the last
// Clear, which is why the log is cleared after setup.
constexpr int kInfo = 4;
constexpr int kError = 6;
const std::string kEnable = "enable AudioDelayMeasurement";
const std::string kDisable = "disable AudioDelayMeasurement";
const std::string kInvalidInput = "ADMDetect:invalid input param: stage or cfg or data";

const ADMAudioConfig kStereo48k = Pcm16(2, 48000);

// Counts detectors, not handles: one handle fed as "render" and as "capture" adds two.
int32_t PoolCount() { return GetADMPoolInstance()->Count(); }

class EntryTest : public ::testing::Test {
protected:
    // Also runs after a failed assertion, so neither detectors nor the switch reach the next test.
    // A detector left under a handle that was not noted keeps the pool from emptying and fails
    // here.
    void TearDown() override { EXPECT_TRUE(vemo_test::SwitchOffRemoving(handlesUsed_)); }

    void Enable()
    {
        // The parameter matters only while EnableADM reads it. It is unset again when this scope
        // ends, and the switch stays on.
        DebugParameter on("1");
        EnableADM();
    }
    void Feed(int32_t ioHandle, const char *stage, const ADMAudioConfig &cfg, const Frames &frames)
    {
        Use(ioHandle);
        ADMDetect(ioHandle, stage, &cfg, frames.samples.data(), frames.Bytes());
    }
    void Use(int32_t ioHandle) { handlesUsed_.push_back(ioHandle); }

    virtual_host::LogCapture log_;
    // 10 ms at 48 kHz (480 / 48000 s), enough to open a detector without producing a detection
    // line.
    const Frames quiet_{480, 2};

private:
    // May hold a handle several times, since each Feed appends one entry.
    std::vector<int32_t> handlesUsed_;
};

void ExpectOnly(const std::vector<virtual_host::LogRecord> &records, int level, unsigned offset, const std::string &message)
{
    // The assertion keeps records[0] from being read when nothing was logged. It leaves only this
    // helper, so the calling test carries on after the failure.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, level);
    EXPECT_EQ(records[0].fmtOffset, offset);
    EXPECT_EQ(records[0].message, message);
}

struct EnableCase {
    const char *parameter;  // null: unset
    bool switchesOn;
};

class EnableTexts : public EntryTest, public ::testing::WithParamInterface<EnableCase> {};

TEST_P(EnableTexts, OnlyExactlyOneSwitchesOn)
{
    {
        DebugParameter parameter(GetParam().parameter);
        EnableADM();
    }
    if (GetParam().switchesOn) {
        ExpectOnly(log_.Records(), kInfo, 171, kEnable);
    } else {
        EXPECT_TRUE(log_.Records().empty());
    }
    // A second sign of the switch, independent of the log: when on, this first buffer opens one
    // detector; when off, it leaves the pool empty.
    Feed(1, "render", kStereo48k, quiet_);
    EXPECT_EQ(PoolCount(), GetParam().switchesOn ? 1 : 0);
}

// Near misses show that the whole text is compared: "11" would pass a prefix check, and " 1" a
// numeric parse that skips blanks.
INSTANTIATE_TEST_SUITE_P(Parameter, EnableTexts,
                         ::testing::Values(EnableCase{"1", true}, EnableCase{"0", false}, EnableCase{"true", false},
                                           EnableCase{"11", false}, EnableCase{"1 ", false},
                                           EnableCase{" 1", false}, EnableCase{"", false},
                                           EnableCase{nullptr, false}));

TEST_F(EntryTest, EveryEnableThatReadsOneLogsAgain)
{
    Enable();
    Enable();
    EXPECT_EQ(log_.Messages(), (std::vector<std::string>{kEnable, kEnable}));
}

TEST_F(EntryTest, EnableReadingAnythingElseLeavesTheSwitchOn)
{
    Enable();
    log_.Clear();
    // The cast gives the three list elements one type; with a bare nullptr the element type could
    // not be deduced.
    for (const char *text : {"0", "true", static_cast<const char *>(nullptr)}) {
        DebugParameter parameter(text);
        EnableADM();
    }
    EXPECT_TRUE(log_.Records().empty());
    // Opening a detector proves the switch is still on, which the empty log alone would not.
    Feed(1, "render", kStereo48k, quiet_);
    EXPECT_EQ(PoolCount(), 1);
}

// In the three pointer flags true passes a real pointer and false passes null.
struct NullCase {
    const char *name;
    bool stage;
    bool cfg;
    bool data;
    bool switchedOn;
};

class NullPointers : public EntryTest, public ::testing::WithParamInterface<NullCase> {};

// The cases with the switch off carry the proof: if the switch were looked at first, the call
// would return without a record.
TEST_P(NullPointers, AreReportedBeforeTheSwitchIsLookedAt)
{
    const NullCase &c = GetParam();
    if (c.switchedOn) {
        Enable();
        log_.Clear();
    }
    // ADMDetect is called directly below, so the handle is noted here in case a detector is opened
    // after all.
    Use(1);
    ADMDetect(1, c.stage ? "render" : nullptr, c.cfg ? &kStereo48k : nullptr,
              c.data ? quiet_.samples.data() : nullptr, quiet_.Bytes());
    ExpectOnly(log_.Records(), kError, 200, kInvalidInput);
    EXPECT_EQ(PoolCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Pointer, NullPointers,
                         ::testing::Values(NullCase{"StageOff", false, true, true, false},
                                           NullCase{"CfgOff", true, false, true, false},
                                           NullCase{"DataOff", true, true, false, false},
                                           NullCase{"AllOff", false, false, false, false},
                                           NullCase{"StageOn", false, true, true, true},
                                           NullCase{"CfgOn", true, false, true, true},
                                           NullCase{"DataOn", true, true, false, true}),
                         [](const auto &param) { return std::string(param.param.name); });

struct FirstBufferCase {
    const char *name;
    ADMAudioConfig cfg;
    uint64_t bytes;
    const char *secondBufferMessage;  // what the same buffer logs once analysed
};

class FirstBuffer : public EntryTest, public ::testing::WithParamInterface<FirstBufferCase> {};

// At 1 kHz a peak in frame 0 of a 480-frame buffer is followed by more than
// 100 ms inside the same buffer, so an analysed copy reports at once.
TEST_P(FirstBuffer, OpensTheDetectorAndIsNotAnalysed)
{
    const FirstBufferCase &c = GetParam();
    // 8000 mono 16-bit samples are 16000 bytes, so even the 15361 bytes announced below lie inside
    // the buffer.
    Frames burst(8000, 1);  // room for the over-long size
    burst.Set(0, {20000});
    Enable();
    log_.Clear();
    Use(3);

    // Opening looks at neither the format nor the size: even the invalid cases get a detector here
    // and log nothing.
    ADMDetect(3, "render", &c.cfg, burst.samples.data(), c.bytes);
    EXPECT_EQ(PoolCount(), 1);
    EXPECT_TRUE(log_.Records().empty());

    ADMDetect(3, "render", &c.cfg, burst.samples.data(), c.bytes);
    const auto messages = log_.Messages();
    ASSERT_EQ(messages.size(), 1u);
    // Compares the beginning only, because a detection line goes on after the tag with the time.
    EXPECT_EQ(messages[0].rfind(c.secondBufferMessage, 0), 0u) << messages[0];
    EXPECT_EQ(PoolCount(), 1);
}

constexpr const char *kInvalidParameters = "CheckMockedPcmData: invalid parameters, abort analyze";
constexpr const char *kSetAgentFail = "CheckMockedPcmData: SetAgent fail, abort analyze";

// 960 bytes are 480 mono 16-bit frames, or 480 ms at 1000 Hz. The two bad formats fail at
// different steps: -1 is rejected by the parameter check, while 7 passes it and fails in SetAgent.
INSTANTIATE_TEST_SUITE_P(
    Buffer, FirstBuffer,
    ::testing::Values(
        FirstBufferCase{"Accepted", {1, 1000, ADM_FORMAT_S16}, 960,
                        "CheckAudioData: find latency measurement signal in handle=3:render"},
        FirstBufferCase{"SizeZero", {1, 1000, ADM_FORMAT_S16}, 0, kInvalidParameters},
        FirstBufferCase{"SizeOver15360", {1, 1000, ADM_FORMAT_S16}, 15361, kInvalidParameters},
        FirstBufferCase{"ZeroChannels", {0, 1000, ADM_FORMAT_S16}, 960, kInvalidParameters},
        FirstBufferCase{"ZeroRate", {1, 0, ADM_FORMAT_S16}, 960, kInvalidParameters},
        FirstBufferCase{"InvalidFormat", {1, 1000, -1}, 960, kInvalidParameters},
        FirstBufferCase{"UnknownFormat", {1, 1000, 7}, 960, kSetAgentFail}),
    [](const auto &param) { return std::string(param.param.name); });

TEST_F(EntryTest, DisableLogsTheHandleUntilThePoolIsEmptyThenSwitchesOff)
{
    Enable();
    for (const int32_t ioHandle : {1, 2}) {
        Feed(ioHandle, "render", kStereo48k, quiet_);
        Feed(ioHandle, "capture", kStereo48k, quiet_);
    }
    log_.Clear();

    // Four detectors are open, two per handle. This stop removes two and leaves two, so it logs
    // the handle with its count.
    DisableADMByHandle(1);
    ExpectOnly(log_.Records(), kInfo, 275, "disable AudioDelayMeasurement in io_handle=1;count=2");
    log_.Clear();

    DisableADMByHandle(2);
    // The stop that empties the pool logs the switch-off line in place of the handle line, so no
    // count appears.
    ExpectOnly(log_.Records(), kInfo, 245, kDisable);
    EXPECT_EQ(PoolCount(), 0);

    Feed(1, "render", kStereo48k, quiet_);
    EXPECT_EQ(PoolCount(), 0);
}

TEST_F(EntryTest, DisablingAHandleWithoutDetectors)
{
    Enable();
    Feed(1, "render", kStereo48k, quiet_);
    log_.Clear();

    // With another handle's detector still open, a stop that finds nothing is logged with count=0
    // and measurement stays on.
    DisableADMByHandle(-5);
    ExpectOnly(log_.Records(), kInfo, 275, "disable AudioDelayMeasurement in io_handle=-5;count=0");
    EXPECT_EQ(PoolCount(), 1);
    log_.Clear();

    DisableADMByHandle(1);
    DisableADMByHandle(1);  // now switched off: nothing more happens
    // One record for both calls: the first emptied the pool and switched off, the second returned
    // silently.
    ExpectOnly(log_.Records(), kInfo, 245, kDisable);

    Enable();
    log_.Clear();
    DisableADMByHandle(9);  // an empty pool switches off
    ExpectOnly(log_.Records(), kInfo, 245, kDisable);
}

TEST_F(EntryTest, DisableWhileOffLeavesThePoolAlone)
{
    Use(4);
    // Opened on the pool itself, since ADMDetect opens nothing while the switch is off.
    GetADMPoolInstance()->Open(4, "render");
    DisableADMByHandle(4);
    EXPECT_TRUE(log_.Records().empty());
    EXPECT_EQ(PoolCount(), 1);
}

TEST_F(EntryTest, AfterSwitchingOffOnlyANewEnableResumes)
{
    Enable();
    Feed(1, "render", kStereo48k, quiet_);
    const auto poolBefore = GetADMPoolInstance();
    DisableADMByHandle(1);
    log_.Clear();

    Feed(1, "render", kStereo48k, quiet_);
    Feed(1, "render", kStereo48k, quiet_);
    DisableADMByHandle(1);
    EXPECT_TRUE(log_.Records().empty());
    EXPECT_EQ(GetADMPoolInstance(), poolBefore);  // the empty pool stays
    // Both buffers fed after the switch-off were dropped; neither reopened a detector.
    EXPECT_EQ(PoolCount(), 0);

    Enable();
    Feed(1, "render", kStereo48k, quiet_);
    EXPECT_EQ(PoolCount(), 1);
}

// A call that stays inside the pool (here: a reader ticket this thread holds)
// keeps a stop from freeing what it removed. The stop gives up after the
// pool's wait, says so in a line of the library's own catalogue, and logs
// and switches off as ever; later stops do the same without waiting again
// while the call stays, and as before once it has left.
TEST_F(EntryTest, DisableGivesUpOnACallThatStaysInsideAndSaysSo)
{
    // Handle 3 is never stopped inside the loop, so the pool does not empty and both stops log a
    // handle line instead of the switch-off.
    Enable();
    for (const int32_t ioHandle : {1, 2, 3}) {
        Feed(ioHandle, "render", kStereo48k, quiet_);
    }
    const auto pool = GetADMPoolInstance();
    const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(pool->EraseReaderWait()).count();
    const auto stayedLine = [waitMs](int32_t ioHandle) {
        return "DisableADMByHandle: calls inside for more than " + std::to_string(waitMs) +
               " ms; io_handle=" + std::to_string(ioHandle) + ";count=1 left unfreed";
    };
    {
        // Held in an optional so that the failure path can give the ticket back before the scope
        // ends.
        std::optional<AdmAudioDelayMeasurement::PoolReadHold> stays(std::in_place, pool->Readers());
        for (const int32_t ioHandle : {1, 2}) {
            SCOPED_TRACE(ioHandle);
            log_.Clear();
            // Runs on its own thread so that a stop which never returns can be noticed after the
            // 30 seconds below.
            auto stop = std::async(std::launch::async, [ioHandle] { DisableADMByHandle(ioHandle); });
            if (stop.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
                // Needed before leaving: the future from std::async blocks in its destructor until
                // the stop ends, and it is destroyed before the ticket, so the test would
                // otherwise hang.
                stays.reset();  // lets it finish
                FAIL() << "the stop waits for the call that stays";
            }
            const std::vector<LogRecord> records = log_.Records();
            // The order counts: first the error about the call inside, then the usual handle line.
            // Both say count=1, for the same detector, removed but not yet freed.
            ASSERT_EQ(records.size(), 2u);
            EXPECT_EQ(records[0].level, kError);
            EXPECT_EQ(records[0].fmtOffset, 0u);
            EXPECT_EQ(records[0].message, stayedLine(ioHandle));
            EXPECT_EQ(records[1].fmtOffset, 275u);
            EXPECT_EQ(records[1].message, "disable AudioDelayMeasurement in io_handle=" + std::to_string(ioHandle) + ";count=1");
        }
        // Unfreed detectors no longer count as part of the pool; only that of handle 3 is left.
        EXPECT_EQ(PoolCount(), 1);
    }
    // The ticket went with the scope above, so this stop has no call to wait for and logs only the
    // switch-off.
    log_.Clear();
    DisableADMByHandle(3);
    ExpectOnly(log_.Records(), kInfo, 245, kDisable);
}

// More detectors of one handle than a 16-bit counter holds.
TEST_F(EntryTest, DisableLogsCountsPast32767)
{
    // One more than a signed 16-bit value holds; such a counter would wrap to -32768.
    constexpr int32_t kDetectors = 32768;
    Enable();
    const auto pool = GetADMPoolInstance();
    // Stage names "0" to "32767" differ, so each call opens a detector of its own under handle 7.
    for (int32_t i = 0; i < kDetectors; ++i) {
        pool->Open(7, std::to_string(i));
    }
    // Keeps one detector of another handle in the pool. Without it the stop would empty the pool
    // and log the switch-off line, which carries no count.
    Feed(8, "render", kStereo48k, quiet_);
    Use(7);
    log_.Clear();
    DisableADMByHandle(7);
    ExpectOnly(log_.Records(), kInfo, 275, "disable AudioDelayMeasurement in io_handle=7;count=32768");
}

} // namespace
