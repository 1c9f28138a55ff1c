// Switching on and off as a host does: a probe holds its io handle from its
// start, and the last probe of a handle to stop removes its detectors;
// properties changed while playing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "probe_test.h"

namespace vemo_test {
namespace {

constexpr uint32_t kRateHz = 48000;
constexpr uint32_t kBufferFrames = 480;  // 10 ms
const char kEnabled[] = "enable AudioDelayMeasurement";
const char kDisabled[] = "disable AudioDelayMeasurement";
// Ending a handle while another probe runs: the removal alone, measurement
// stays on for the other.
const std::vector<std::string> kEndsHandle1 = {"disable AudioDelayMeasurement in io_handle=1;count=1"};

std::string Caps() { return RawCaps(GST_AUDIO_FORMAT_S16LE, kRateHz, 2); }

// Buffers `first` to `first + count - 1` of a stream whose bursts peak at
// the given frames.
void PushBuffers(ProbeHarness &probe, virtual_host::VirtualClock &clock, int64_t first, int64_t count, const std::vector<int64_t> &peaks)
{
    for (int64_t k = first; k < first + count; ++k) {
        SetStreamTime(clock, k * kBufferFrames, kRateHz);
        ASSERT_EQ(probe.Push(Encode(GST_AUDIO_FORMAT_S16LE, BurstSignal(k * kBufferFrames, kBufferFrames, 2, peaks))),
                  GST_FLOW_OK);
    }
}

// A burst in buffer `index`, reported about 100 ms later.
int64_t PeakIn(int64_t index) { return index * kBufferFrames + kBufferFrames / 2; }

size_t CountOf(const std::vector<std::string> &messages, const std::string &text)
{
    return static_cast<size_t>(std::count(messages.begin(), messages.end(), text));
}

std::vector<std::string> Since(const std::vector<std::string> &messages, size_t from)
{
    return {messages.begin() + static_cast<std::ptrdiff_t>(std::min(from, messages.size())), messages.end()};
}

// A running probe of another stream keeps measurement on, so whatever the
// probe under test calls shows in the log.
class BesideAnotherStream : public ProbeTest {
protected:
    void SetUp() override
    {
        ProbeTest::SetUp();
        other_ = std::make_unique<ProbeHarness>(kOtherHandle, "other");
        other_->SetCaps(Caps());
        PushBuffers(*other_, clock_, 0, 1, {});
    }
    void TearDown() override { other_.reset(); }

    static constexpr int32_t kOtherHandle = 9;
    std::unique_ptr<ProbeHarness> other_;
};

struct SwitchCase {
    const char *name;
    bool enabledAtStart;
    bool switchAfterFirstBurst;
    size_t lines;          // detection lines of the probe: bursts in buffers 5 and 30
    size_t enableLines;    // the other probe logs one
    bool stopEndsTheHandle;  // the probe joined, so stopping it removes handle 1
};

class EnabledProperty : public BesideAnotherStream, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(EnabledProperty, FalseMakesAPlainPassthroughThatCallsNothing)
{
    const SwitchCase &c = GetParam();
    ProbeHarness probe(1, "probe", c.enabledAtStart);
    probe.SetCaps(Caps());
    const std::vector<int64_t> peaks = {PeakIn(5), PeakIn(30)};
    PushBuffers(probe, clock_, 0, 25, peaks);
    if (c.switchAfterFirstBurst) {
        g_object_set(probe.Element(), "enabled", !c.enabledAtStart, nullptr);
    }
    PushBuffers(probe, clock_, 25, 25, peaks);
    EXPECT_EQ(DetectionTimesMs(log_.Messages(), "handle=1:probe").size(), c.lines);
    EXPECT_EQ(CountOf(log_.Messages(), kEnabled), c.enableLines);

    const size_t before = log_.Messages().size();
    probe.Stop();
    const auto stopped = Since(log_.Messages(), before);
    if (c.stopEndsTheHandle) {
        EXPECT_EQ(stopped, kEndsHandle1);
    } else {
        EXPECT_TRUE(stopped.empty()) << stopped.front();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Switch, EnabledProperty,
    ::testing::Values(SwitchCase{"off", false, false, 0, 1, false}, SwitchCase{"on", true, false, 2, 2, true},
                      SwitchCase{"switched_off", true, true, 1, 2, true},
                      // The first buffer after the switch only opens the detector.
                      SwitchCase{"switched_on", false, true, 1, 2, true}),
    [](const auto &row) { return std::string(row.param.name); });

class Stopping : public ProbeTest {};

TEST_F(Stopping, TheOnlyProbeRemovesItsDetectorAndSwitchesOff)
{
    ProbeHarness probe(1, "render");
    probe.SetCaps(Caps());
    PushBuffers(probe, clock_, 0, 2, {});
    probe.Stop();
    EXPECT_EQ(log_.Messages(), (std::vector<std::string>{kEnabled, kDisabled}));
}

// Probes of one io handle are the stages of one stream: the stream ends
// with the last of them.
TEST_F(BesideAnotherStream, ProbesSharingAHandleEndItWithTheLastOne)
{
    ProbeHarness a(7, "a");
    ProbeHarness b(7, "b");
    a.SetCaps(Caps());
    b.SetCaps(Caps());
    PushBuffers(a, clock_, 0, 2, {});
    PushBuffers(b, clock_, 0, 2, {});
    const size_t before = log_.Messages().size();
    a.Stop();
    EXPECT_TRUE(Since(log_.Messages(), before).empty());
    PushBuffers(b, clock_, 2, 20, {PeakIn(3)});
    EXPECT_EQ(DetectionTimesMs(log_.Messages(), "handle=7:b").size(), 1u);
    const size_t beforeLast = log_.Messages().size();
    b.Stop();
    EXPECT_EQ(Since(log_.Messages(), beforeLast),
              std::vector<std::string>{"disable AudioDelayMeasurement in io_handle=7;count=2"});
}

// The library switches itself off with its last detector. A probe of another
// stream that started but has no detector yet still measures afterwards.
TEST_F(Stopping, LeavesTheOtherStreamsMeasuring)
{
    ProbeHarness first(1, "render");
    ProbeHarness second(2, "render");
    first.SetCaps(Caps());
    second.SetCaps(Caps());
    PushBuffers(first, clock_, 0, 2, {});
    first.Stop();
    PushBuffers(second, clock_, 0, 20, {PeakIn(5)});
    EXPECT_EQ(DetectionTimesMs(log_.Messages(), "handle=2:render").size(), 1u);
}

TEST_F(Stopping, AndPlayingAgainMeasuresAgain)
{
    ProbeHarness probe(1, "render");
    probe.SetCaps(Caps());
    PushBuffers(probe, clock_, 0, 20, {PeakIn(5)});
    ASSERT_EQ(gst_element_set_state(probe.Element(), GST_STATE_NULL), GST_STATE_CHANGE_SUCCESS);
    ASSERT_EQ(gst_element_set_state(probe.Element(), GST_STATE_PLAYING), GST_STATE_CHANGE_SUCCESS);
    gst_harness_push_event(probe.Harness(), gst_event_new_stream_start("again"));
    probe.SetCaps(Caps());
    GstSegment segment;
    gst_segment_init(&segment, GST_FORMAT_TIME);
    gst_harness_push_event(probe.Harness(), gst_event_new_segment(&segment));
    PushBuffers(probe, clock_, 20, 20, {PeakIn(25)});
    EXPECT_EQ(DetectionTimesMs(log_.Messages(), "handle=1:render").size(), 2u);
    EXPECT_EQ(CountOf(log_.Messages(), kEnabled), 2u);
    EXPECT_EQ(CountOf(log_.Messages(), kDisabled), 1u);
}

struct ChangeCase {
    const char *name;
    const char *property;
    const char *value;
    const char *tagAfter;
    std::vector<std::string> changeLines;  // removals the change itself makes
    std::vector<std::string> stopLines;
};

class ChangeWhilePlaying : public BesideAnotherStream, public ::testing::WithParamInterface<ChangeCase> {};

// The next buffer goes to the new pair. A new handle is held in place of
// the old one, whose detectors go with that; a new stage's pair joins the
// old one's under the same handle, which ends at the stop.
TEST_P(ChangeWhilePlaying, AppliesFromTheNextBuffer)
{
    const ChangeCase &c = GetParam();
    ProbeHarness probe(1, "render");
    probe.SetCaps(Caps());
    const std::vector<int64_t> peaks = {PeakIn(5), PeakIn(30)};
    PushBuffers(probe, clock_, 0, 25, peaks);
    const size_t beforeChange = log_.Messages().size();
    gst_util_set_object_arg(G_OBJECT(probe.Element()), c.property, c.value);
    PushBuffers(probe, clock_, 25, 25, peaks);
    EXPECT_EQ(DetectionTimesMs(log_.Messages(), "handle=1:render").size(), 1u);
    EXPECT_EQ(DetectionTimesMs(log_.Messages(), c.tagAfter).size(), 1u);
    std::vector<std::string> removals;
    for (const std::string &line : Since(log_.Messages(), beforeChange)) {
        if (line.rfind("disable", 0) == 0) {
            removals.push_back(line);
        }
    }
    EXPECT_EQ(removals, c.changeLines);
    const size_t before = log_.Messages().size();
    probe.Stop();
    EXPECT_EQ(Since(log_.Messages(), before), c.stopLines);
}

INSTANTIATE_TEST_SUITE_P(
    Properties, ChangeWhilePlaying,
    ::testing::Values(ChangeCase{"io_handle", "io-handle", "3", "handle=3:render",
                                 {"disable AudioDelayMeasurement in io_handle=1;count=1"},
                                 {"disable AudioDelayMeasurement in io_handle=3;count=1"}},
                      ChangeCase{"stage", "stage", "mixer", "handle=1:mixer", {},
                                 {"disable AudioDelayMeasurement in io_handle=1;count=2"}}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(StageProperty, DefaultsToTheElementsName)
{
    LoadAdmProbePlugin();
    GstElement *element = gst_element_factory_make("admprobe", "capture");
    gchar *stage = nullptr;
    g_object_get(element, "stage", &stage, nullptr);
    EXPECT_STREQ(stage, "capture");
    g_free(stage);
    gst_object_unref(element);
}

} // namespace
} // namespace vemo_test
