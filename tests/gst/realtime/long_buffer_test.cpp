// Buffers longer than the 15360 bytes ADMDetect takes, measured in a real
// pipeline in real time: eight channels of float (what HDMI and 7.1 devices
// carry) in 61440-byte buffers read what 16-bit stereo in 7680-byte buffers
// reads, where each is handed to the library whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "realtime_test.h"

namespace vemo_test {
namespace {

class LongBuffers : public RealtimeTest {
protected:
    // admtestsrc's 40 ms buffers -> probe a -> a 40 ms queue -> 10 ms
    // buffers -> probe b -> the clock-synced sink; `format` and `channels`
    // of the stream. Its analysis.
    nlohmann::json Measure(const std::string &format, int channels)
    {
        const std::string log = format + ".log";
        const std::vector<std::string> argv = {
            GST_LAUNCH_PROGRAM, "-q", "admtestsrc", "samplesperbuffer=1920", "pattern=3", "num-bursts=6", "period=500",
            "!", "audio/x-raw,format=" + format + ",channels=" + std::to_string(channels) + ",rate=48000",
            "!", "admprobe", "name=a", "!", "queue", "min-threshold-time=40000000",
            "!", "audiobuffersplit", "output-buffer-duration=1/100", "!", "admprobe", "name=b",
            "!", "fakesink", "sync=true", "processing-deadline=0"};
        const auto environment = Joined(MeasurementEnvironment(log), {"GST_PLUGIN_PATH=" GST_PLUGIN_DIR,
                                                                      "GST_REGISTRY=" + Path("registry.bin")});
        EXPECT_EQ(RunToEnd({argv, environment, Path(format + ".out"), "", 60}), 0) << ReadFile(Path(format + ".out"));
        return Analyze({log});
    }
};

TEST_F(LongBuffers, EightChannelFloatReadsWhatStereo16BitReads)
{
    constexpr int kBursts = 6;
    const nlohmann::json s16 = Measure("S16LE", 2);
    const nlohmann::json *reference = FindPair(s16, "handle=0:a", "handle=0:b");
    ASSERT_NE(reference, nullptr) << s16.dump();
    const double expectedMs = (*reference)["median_ms"].get<double>();
    ExpectDelay(s16, "handle=0:a", "handle=0:b", kBursts, expectedMs, 0.5, 0.5);
    ExpectDelay(Measure("F32LE", 8), "handle=0:a", "handle=0:b", kBursts, expectedMs, 0.5, 0.5);
}

} // namespace
} // namespace vemo_test
