// Hostile calls of the C entry points: stage names that are empty, 64 KiB
// long or full of printf conversions, io handles at the ends of their range,
// and debug parameter values at and beyond the parameter buffer. A stage is
// logged as text, never read as a format.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pool/adm_pool.h"
#include "debug_parameter.h"
#include "detector_test_support.h"
#include "virtual_clock.h"
#include "host_session.h"
#include "log_capture.h"
#include "vemoadm/vemo_adm.h"

namespace {

using AdmAudioDelayMeasurement::GetADMPoolInstance;
using vemo_test::Frames;

constexpr size_t kMessageLimit = 4095;  // the logging service cuts longer messages
const ADMAudioConfig kStereo48k = vemo_test::Pcm16(2, 48000);

// The pool comes from GetADMPoolInstance rather than from the fixture, so whatever a test opens
// could outlive it. Tests therefore record each handle they feed in handles_, and TearDown passes
// that list on before the members are destroyed.
class HostileEntry : public testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(vemo_test::SwitchOffRemoving(handles_)); }

    // The parameter object lives only until this function returns, so EnableADM has to be called
    // while it is in scope. The log is cleared afterwards so that the enable message does not
    // appear in the exact message lists the tests compare.
    void Enable()
    {
        vemo_test::DebugParameter on("1");
        EnableADM();
        log_.Clear();
    }

    // Opens the pair, then one burst (peak in frame 100) and enough quiet
    // buffers to pass 100 ms after it: one detection line.
    void FeedBurst(int32_t ioHandle, const char *stage)
    {
        // A handle fed twice is listed twice, as in the test with two long stages.
        handles_.push_back(ioHandle);
        // At 48 kHz a buffer of 480 frames lasts 10 ms. After the peak in frame 100 the burst has
        // 379 frames left, and the ten quiet buffers add 4800, so 5179 frames or about 107.9 ms
        // follow the peak, just past the 100 ms needed. Fewer quiet buffers would leave the peak
        // unreported.
        const Frames quiet(480, 2);
        const Frames burst = Frames(480, 2).Set(100, {12000, -12000});
        ADMDetect(ioHandle, stage, &kStereo48k, quiet.samples.data(), quiet.Bytes());
        ADMDetect(ioHandle, stage, &kStereo48k, burst.samples.data(), burst.Bytes());
        for (int i = 0; i < 10; ++i) {
            ADMDetect(ioHandle, stage, &kStereo48k, quiet.samples.data(), quiet.Bytes());
        }
    }

    virtual_host::VirtualClock clock_;
    virtual_host::LogCapture log_;
    std::vector<int32_t> handles_;
};

// The offset is the peak's place in its buffer: frame 100 at 48000 Hz is 100 * 1000 / 48000 =
// 2.083 ms, printed as 2.08. The fixed time relies on the virtual clock standing still while
// buffers are fed. For a 64 KiB stage the cut falls inside the tag, so the expected text then has
// no time part at all.
std::string DetectionLine(const std::string &tag)
{
    const std::string line = "CheckAudioData: find latency measurement signal in " + tag + ", Time=08:00:00.000+2.08";
    return line.substr(0, kMessageLimit);
}

struct StageCase {
    const char *name;
    std::string stage;
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class HostileStage : public HostileEntry, public testing::WithParamInterface<StageCase> {};

TEST_P(HostileStage, IsLoggedAsTextInTheDetectionLine)
{
    const std::string &stage = GetParam().stage;
    Enable();
    FeedBurst(7, stage.c_str());
    // Comparing the whole list also proves that nothing else was logged, neither an error nor a
    // second detection.
    EXPECT_EQ(log_.Messages(), std::vector<std::string>{DetectionLine("handle=7:" + stage)});
}

INSTANTIATE_TEST_SUITE_P(Names, HostileStage,
                         testing::Values(StageCase{"Empty", ""}, StageCase{"PercentN", "%n"},
                                         StageCase{"PercentS", "%s%s%s%s%s%s%s%s"},
                                         StageCase{"Mixed", "%n%s%x%p%d%%%{public}s%{private}s%.*s%999999999d%"},
                                         StageCase{"LineBreaks", "a\nb\rc"},
                                         StageCase{"ColonsAndHandle", "1:handle=8:x"},
                                         StageCase{"SixtyFourKiB", std::string(64 * 1024, 's')},
                                         StageCase{"SixtyFourKiBOfPercentN", [] {
                                                       // The string constructor can repeat only a single
                                                       // character, so a lambda builds the two-character
                                                       // pattern: 32 * 1024 repeats give 65536 characters.
                                                       std::string s;
                                                       for (int i = 0; i < 32 * 1024; ++i) {
                                                           s += "%n";
                                                       }
                                                       return s;
                                                   }()}),
                         [](const testing::TestParamInfo<StageCase> &param) { return param.param.name; });

TEST_F(HostileEntry, TwoLongStagesDifferingInTheirLastByteStayApart)
{
    std::string a(64 * 1024, 'x');
    std::string b = a;
    b.back() = 'y';
    Enable();
    FeedBurst(9, a.c_str());
    FeedBurst(9, b.c_str());
    // Both detection lines are cut long before the differing last byte and so read the same. Only
    // the pool's count can show that the two stages were kept as separate entries.
    EXPECT_EQ(GetADMPoolInstance()->Count(), 2);
    EXPECT_EQ(log_.Messages().size(), 2u);
}

class ExtremeHandle : public HostileEntry, public testing::WithParamInterface<int32_t> {};

TEST_P(ExtremeHandle, IsTaggedAndDisabledLikeAnyOther)
{
    const int32_t ioHandle = GetParam();
    const std::string decimal = std::to_string(ioHandle);
    Enable();
    FeedBurst(ioHandle, "render");
    FeedBurst(1, "render");  // keeps the switch on past the first disable
    // The expected count=1 is the single stage opened under this handle. It holds only while the
    // parameter list leaves out 1, the handle used for the second burst.
    DisableADMByHandle(ioHandle);
    EXPECT_EQ(log_.Messages(),
              (std::vector<std::string>{DetectionLine("handle=" + decimal + ":render"), DetectionLine("handle=1:render"),
                                        "disable AudioDelayMeasurement in io_handle=" + decimal + ";count=1"}));
}

INSTANTIATE_TEST_SUITE_P(Handles, ExtremeHandle, testing::Values(INT32_MIN, INT32_MIN + 1, -1, 0, INT32_MAX));

// The decimal of INT32_MIN, -2147483648, is -214748364 with one more digit. An erase that compared
// the tag's start without the colon after the number would remove both entries and report count=2.
TEST_F(HostileEntry, HandlesWhoseDecimalsArePrefixesOfEachOtherAreErasedApart)
{
    Enable();
    FeedBurst(-214748364, "render");
    FeedBurst(INT32_MIN, "render");
    log_.Clear();
    DisableADMByHandle(-214748364);
    EXPECT_EQ(log_.Messages(),
              std::vector<std::string>{"disable AudioDelayMeasurement in io_handle=-214748364;count=1"});
}

struct DebugValueCase {
    const char *name;
    std::string value;
};

class LongDebugValue : public HostileEntry, public testing::WithParamInterface<DebugValueCase> {};

// Only a value of exactly "1" switches on; one cut to the parameter buffer
// never becomes "1", and nothing reads past the buffer.
TEST_P(LongDebugValue, LeavesMeasurementOff)
{
    {
        vemo_test::DebugParameter parameter(GetParam().value.c_str());
        EnableADM();
    }
    const Frames quiet(480, 2);
    // FeedBurst is not used here, so the handle is recorded by hand for TearDown.
    handles_.push_back(3);
    ADMDetect(3, "render", &kStereo48k, quiet.samples.data(), quiet.Bytes());
    // Enable is not used here and the log is never cleared, so a message from EnableADM itself
    // would fail this check too.
    EXPECT_TRUE(log_.Messages().empty());
    EXPECT_EQ(GetADMPoolInstance()->Count(), 0);
}

// Lengths of 91 and 92 characters lie on either side of what a 92-byte buffer holds beside its
// terminator. The values with blanks would pass for "1" if trailing blanks were dropped or only
// the first character were compared.
INSTANTIATE_TEST_SUITE_P(Lengths, LongDebugValue,
                         testing::Values(DebugValueCase{"Ones91", std::string(91, '1')},
                                         DebugValueCase{"Ones92", std::string(92, '1')},
                                         DebugValueCase{"Ones200", std::string(200, '1')},
                                         DebugValueCase{"OneThen90Blanks", "1" + std::string(90, ' ')},
                                         DebugValueCase{"OneThen91Blanks", "1" + std::string(91, ' ')},
                                         DebugValueCase{"OneThen199Blanks", "1" + std::string(199, ' ')}),
                         [](const testing::TestParamInfo<DebugValueCase> &param) { return param.param.name; });

} // namespace
