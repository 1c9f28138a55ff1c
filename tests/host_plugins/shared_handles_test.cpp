// Probes of two hosts in one process: a GStreamer element and an ALSA PCM
// that feed one io handle are two stages of one stream, and either may stop
// first without ending the other's measurement.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "probe_harness.h"
#include "probe_pcm.h"
#include "vemoadm/vemo_adm.h"

namespace vemo_test {
namespace {

constexpr uint32_t kRateHz = 48000;
constexpr snd_pcm_uframes_t kPeriodFrames = 480;

const std::string kAlsaConfig =
    ProbeConfig("pcm.alsa { type admprobe slave.pcm \"sink\" stage \"alsa\" handle 1 }\npcm.sink { type null }\n");

enum class FirstToStop { kGStreamer, kAlsa };

struct StopCase {
    const char *name;
    FirstToStop first;
};

class ProbesOfTwoHosts : public ProbeTest, public ::testing::WithParamInterface<StopCase> {
protected:
    void SetUp() override { LoadAdmProbePlugin(); }

    // Periods `first` to `first + count - 1`, a click at each of `clicks`,
    // into whichever probe is still running.
    void Feed(int64_t first, int64_t count, const std::vector<int64_t> &clicks)
    {
        for (int64_t k = first; k < first + count; ++k) {
            const int64_t frame = k * static_cast<int64_t>(kPeriodFrames);
            SetStreamTime(clock_, frame, kRateHz);
            const auto bytes = ClickFrames(ADM_FORMAT_S16, 2, frame, kPeriodFrames, clicks);
            if (gst_) {
                ASSERT_EQ(gst_->Push(bytes), GST_FLOW_OK);
            }
            if (alsa_pcm_.Get() != nullptr) {
                ASSERT_EQ(WriteFrames(alsa_pcm_.Get(), params_, bytes), static_cast<snd_pcm_sframes_t>(kPeriodFrames));
            }
        }
    }

    std::unique_ptr<ProbeHarness> gst_;
    Pcm alsa_pcm_;
    const StreamParams params_{};
};

TEST_P(ProbesOfTwoHosts, ShareTheHandleSoThatTheOneLeftGoesOnMeasuring)
{
    gst_ = std::make_unique<ProbeHarness>(1, "gst");
    gst_->SetCaps(RawCaps(GST_AUDIO_FORMAT_S16LE, kRateHz, 2));
    ASSERT_EQ(alsa_pcm_.Open(kAlsaConfig, "alsa"), 0) << testing::PrintToString(alsa_.Take());
    ASSERT_EQ(SetParams(alsa_pcm_.Get(), params_), 0);
    // A burst both see, then one for the probe left running.
    const std::vector<int64_t> clicks = {5 * kPeriodFrames + 100, 40 * kPeriodFrames + 100};
    Feed(0, 30, clicks);
    const bool gstStopsFirst = GetParam().first == FirstToStop::kGStreamer;
    if (gstStopsFirst) {
        gst_.reset();
    } else {
        ASSERT_EQ(alsa_pcm_.Close(), 0);
    }
    Feed(30, 30, clicks);
    gst_.reset();
    ASSERT_EQ(alsa_pcm_.Close(), 0);

    const auto messages = log_.Messages();
    const size_t gstLines = DetectionTimesMs(messages, "handle=1:gst").size();
    const size_t alsaLines = DetectionTimesMs(messages, "handle=1:alsa").size();
    EXPECT_EQ(gstStopsFirst ? alsaLines : gstLines, 2u) << testing::PrintToString(messages);
    EXPECT_EQ(gstStopsFirst ? gstLines : alsaLines, 1u) << testing::PrintToString(messages);
    // The stream ends with the last of its probes, which switches measurement off.
    EXPECT_EQ(messages.back(), "disable AudioDelayMeasurement");
}

INSTANTIATE_TEST_SUITE_P(Stops, ProbesOfTwoHosts,
                         ::testing::Values(StopCase{"gstreamer_first", FirstToStop::kGStreamer},
                                           StopCase{"alsa_first", FirstToStop::kAlsa}),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace vemo_test
