// The detection line: its text, its record, its failure path and re-arming.
#include <gtest/gtest.h>

#include <string>

#include "detector_test_support.h"
#include "host_feed.h"
#include "virtual_clock.h"
#include "log_capture.h"
#include "print_failure.h"

namespace {

using AdmAudioDelayMeasurement::AudioDelayMeasurement;
using AdmAudioDelayMeasurement::DetectPeakInfo;
using vemo_test::Frames;
using vemo_test::Pcm16;

// Checks what OutputDetectResult logs and what it leaves in the peak record it is given. Some
// tests hand it a record filled in by hand; the ReportLifecycle ones let DetectPeakSignal fill the
// detector's own record and call for output once that says a report is due. SetAgent has to
// succeed first, as the stream's rate turns the peak's frame into milliseconds. A printed line
// re-arms the record, while a failed print leaves the peak pending for another try.
struct ReportCase {
    int32_t peakFrame;
    uint64_t rateHz;
    const char *time;
    const char *printed;
};

class ReportText : public testing::TestWithParam<ReportCase> {};

TEST_P(ReportText, NamesTagTimeAndOffset)
{
    const ReportCase &c = GetParam();
    virtual_host::LogCapture log;
    AudioDelayMeasurement adm("handle=13:render");
    ASSERT_EQ(adm.SetAgent(Pcm16(1, c.rateHz), 2), 0);
    DetectPeakInfo info;
    info.peak = 100;
    info.peakFrame = c.peakFrame;
    info.time = c.time;
    info.detected = true;
    adm.OutputDetectResult(info);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], vemo_test::DetectionLineText("handle=13:render", c.printed));
    // Re-arming resets the flag and the peak, which goes to the lowest value so that any higher
    // sample can be captured next. Frame and time keep their old values.
    EXPECT_FALSE(info.detected);
    EXPECT_EQ(info.peak, INT16_MIN);
    EXPECT_EQ(info.peakFrame, c.peakFrame);
    EXPECT_EQ(info.time, c.time);
}

// The offset is frame * 1000 / rate, rounded to two decimals: 2 frames at 300 Hz are 6.67 ms, and
// 15359 at 8000 Hz are 1919.875, printed 1919.88. The time text is copied as it stands, even when
// empty or not a time.
INSTANTIATE_TEST_SUITE_P(
    Offsets, ReportText,
    testing::Values(ReportCase{0, 48000, "09:05:03.007", "09:05:03.007+0.00"},
                    ReportCase{5, 1000, "09:05:03.007", "09:05:03.007+5.00"},
                    ReportCase{1, 300, "09:05:03.007", "09:05:03.007+3.33"},
                    ReportCase{2, 300, "09:05:03.007", "09:05:03.007+6.67"},
                    ReportCase{479, 48000, "23:59:59.999", "23:59:59.999+9.98"},
                    ReportCase{15359, 8000, "00:00:00.000", "00:00:00.000+1919.88"},
                    ReportCase{3, 48000, "Invalid Timestamp", "Invalid Timestamp+0.06"},
                    ReportCase{0, 48000, "", "+0.00"},
                    ReportCase{0, 48000, "tttttttttttttttttttttttttt", "tttttttttttttttttttttttttt+0.00"}));

TEST(Report, RecordCarriesTheServiceFields)
{
    virtual_host::LogCapture log;
    AudioDelayMeasurement adm("handle=2:hal");
    ASSERT_EQ(adm.SetAgent(Pcm16(1, 48000), 2), 0);
    // The peak is never filled in, yet a record is logged: deciding whether a report is due is
    // left to the caller.
    DetectPeakInfo info;
    info.time = "10:00:00.000";
    adm.OutputDetectResult(info);
    ASSERT_EQ(log.Records().size(), 1u);
    const virtual_host::LogRecord r = log.Records()[0];
    EXPECT_EQ(r.type, 3);
    EXPECT_EQ(r.level, 4);
    EXPECT_EQ(r.domain, 0xD002562u);
    EXPECT_EQ(r.tag, "VemoADM");
    EXPECT_EQ(r.fmtOffset, 21u);
}

// The time and "+0.00" make 27 + 5 = 32 characters. An error record replaces the detection line,
// at level 6 instead of 4, and the peak is kept as it was.
TEST(Report, TextTooLongForItsBufferIsAnErrorNotACut)
{
    virtual_host::LogCapture log;
    AudioDelayMeasurement adm("handle=2:hal");
    ASSERT_EQ(adm.SetAgent(Pcm16(1, 48000), 2), 0);
    DetectPeakInfo info;
    info.peak = 1234;
    info.detected = true;
    info.time = std::string(27, 't');  // with "+0.00" one character more than the 31 that fit
    adm.OutputDetectResult(info);
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].message, "OutputDetectResult:Invalid Timestamp");
    EXPECT_EQ(log.Records()[0].level, 6);
    EXPECT_EQ(log.Records()[0].fmtOffset, 0u);
    EXPECT_TRUE(info.detected);
    EXPECT_EQ(info.peak, 1234);
}

// At 1000 Hz a frame lasts 1 ms, so frame numbers read directly as offsets. The burst peaks at
// frame 10 and leaves 37 frames after it; one quiet buffer makes 85 and a second 133, which passes
// 100 ms, so the report falls due on the third feed.
class ReportLifecycle : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(adm.SetAgent(Pcm16(1, 1000), 48 * 2), 0);
        clock.Set(0, 7000000);
    }
    // Acts for the analysis path without a conversion: output follows only when the detector says
    // a report is due. The comma yields true after the void call, so the result means due, not
    // printed.
    bool Feed(const Frames &frames)
    {
        return adm.DetectPeakSignal(adm.GetDetector(), frames.samples.data(), frames.FrameCount()) &&
               (adm.OutputDetectResult(adm.GetDetector().peakInfo), true);
    }

    virtual_host::VirtualClock clock;
    virtual_host::LogCapture log;
    AudioDelayMeasurement adm{"handle=4:mix"};
    Frames burst = Frames(48, 1).Set(10, {3000});
    Frames quiet = Frames(48, 1);
};

TEST_F(ReportLifecycle, FailedPrintKeepsPeakPendingForTheNextDueBuffer)
{
    Feed(burst);
    Feed(quiet);
    // Armed after the burst was captured and its time printed, so the failure strikes the
    // detection line itself.
    vemo_test::FailNextPrints(1);
    EXPECT_TRUE(Feed(quiet));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"OutputDetectResult:Invalid Timestamp"});
    EXPECT_TRUE(Feed(quiet));  // still pending, so still due
    ASSERT_EQ(log.Messages().size(), 2u);
    EXPECT_EQ(log.Messages()[1], vemo_test::DetectionLineText("handle=4:mix", "08:00:00.007+10.00"));
}

TEST_F(ReportLifecycle, FailedTimePrintIsReportedAsInvalidTimestamp)
{
    // Armed before the burst, so the failure strikes the time of day taken at capture. The
    // detection is still reported, with the substitute text in place of the time.
    vemo_test::FailNextPrints(1);
    Feed(burst);
    Feed(quiet);
    Feed(quiet);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], vemo_test::DetectionLineText("handle=4:mix", "Invalid Timestamp+10.00"));
}

TEST_F(ReportLifecycle, ReportRearmsUntilTheNextSignal)
{
    EXPECT_FALSE(Feed(burst));
    EXPECT_FALSE(Feed(quiet));
    EXPECT_TRUE(Feed(quiet));
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_FALSE(Feed(quiet));  // nothing pends
    EXPECT_FALSE(Feed(quiet));
    clock.Set(1, 0);
    // Frame 20 leaves 27 frames, then 75, then 123, so this one too comes due on its second quiet
    // buffer.
    Feed(Frames(48, 1).Set(20, {50}));  // lower than the last burst: captured afresh, with its own time and frame
    Feed(quiet);
    Feed(quiet);
    ASSERT_EQ(log.Messages().size(), 2u);
    EXPECT_EQ(log.Messages()[1], vemo_test::DetectionLineText("handle=4:mix", "08:00:01.000+20.00"));
}

TEST_F(ReportLifecycle, PendingCaptureWithoutPeakReportsItsDefaults)
{
    // The lowest sample value is signal but not above the value the peak starts from, so a capture
    // is pending with no peak taken: its time is still empty and its frame 0.
    Feed(Frames(48, 1).Set(5, {INT16_MIN}));
    Feed(quiet);
    Feed(quiet);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], vemo_test::DetectionLineText("handle=4:mix", "+0.00"));
}

} // namespace
