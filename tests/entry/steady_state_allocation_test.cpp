// A steady stream's ADMDetect calls allocate nothing, whatever the length of
// the stage name and however many detectors the pool holds. The counted
// calls are shown to have been analysed: the burst before them is reported
// exactly at the buffer where their frames bring it past 100 ms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "debug_parameter.h"
#include "detection_line.h"
#include "detector_test_support.h"
#include "host_session.h"
#include "log_capture.h"
#include "vemoadm/vemo_adm.h"

namespace {

using vemo_test::Frames;

constexpr uint32_t kFrames = 480;
constexpr uint32_t kPeakFrame = 240;
// At 48 kHz the report is due past 4800 frames after the peak: 239 frames
// follow it in its own buffer, so the tenth quiet buffer makes it due.
constexpr int kQuietBuffersBeforeReport = 9;

struct SteadyCase {
    const char *name;
    size_t stageChars;
    int32_t otherDetectors;  // opened before the measured pair
};

void PrintTo(const SteadyCase &c, std::ostream *os) { *os << c.name; }

class SteadyStateAllocations : public ::testing::TestWithParam<SteadyCase> {
protected:
    void TearDown() override { EXPECT_TRUE(vemo_test::SwitchOffRemoving(handles_)); }

    void Feed(int32_t ioHandle, const std::string &stage, const Frames &frames)
    {
        ADMDetect(ioHandle, stage.c_str(), &cfg_, frames.samples.data(), frames.Bytes());
    }
    // The pair's first call opens its detector, the second sets it up.
    void Open(int32_t ioHandle, const std::string &stage)
    {
        if (std::find(handles_.begin(), handles_.end(), ioHandle) == handles_.end()) {
            handles_.push_back(ioHandle);
        }
        Feed(ioHandle, stage, quiet_);
        Feed(ioHandle, stage, quiet_);
    }

    virtual_host::LogCapture log_;
    const ADMAudioConfig cfg_ = vemo_test::Pcm16(2, 48000);
    const Frames quiet_{kFrames, 2};
    std::vector<int32_t> handles_;
};

TEST_P(SteadyStateAllocations, NonePerCallAndTheCallsAreAnalysed)
{
    {
        vemo_test::DebugParameter on("1");
        EnableADM();
    }
    for (int32_t i = 0; i < GetParam().otherDetectors; ++i) {
        Open(100 + i / 4, "stage_" + std::to_string(i % 4) + std::string(GetParam().stageChars, 'o'));
    }
    const int32_t ioHandle = 7;
    const std::string stage(GetParam().stageChars, 's');
    Open(ioHandle, stage);
    Frames burst{kFrames, 2};
    burst.Set(kPeakFrame, {20000, -20000});
    Feed(ioHandle, stage, burst);

    log_.Clear();
    uint64_t allocations = 0;
    {
        const vemo_test::AllocationCounter counter;
        for (int i = 0; i < kQuietBuffersBeforeReport; ++i) {
            Feed(ioHandle, stage, quiet_);
        }
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_TRUE(log_.Messages().empty());

    Feed(ioHandle, stage, quiet_);
    const auto lines = vemo_test::DetectionLines(log_.Messages());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].tag, "handle=7:" + stage);
}

INSTANTIATE_TEST_SUITE_P(
    StageLengthsAndPoolSizes, SteadyStateAllocations,
    ::testing::Values(SteadyCase{"ShortTagOneDetector", 1, 0}, SteadyCase{"TypicalTagOneDetector", 20, 0},
                      SteadyCase{"LongTagOneDetector", 4000, 0}, SteadyCase{"TypicalTagAmong64", 20, 63},
                      SteadyCase{"LongTagAmong64", 4000, 63}),
    [](const ::testing::TestParamInfo<SteadyCase> &param) { return std::string(param.param.name); });

} // namespace
