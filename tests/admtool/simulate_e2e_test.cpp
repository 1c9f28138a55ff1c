// `admtool simulate --clock virtual` runs: every stage pair's measured delay
// must equal its configured delay within the 1 ms time-of-day resolution of
// the log plus 0.01 ms, for formats, rates, buffer sizes and chains.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admtool_runner.h"

namespace admtool_test {
namespace {

// Applied to each single delay where no rate changes, and to the pair's error_ms where one does.
constexpr double kToleranceMs = 1.01;

// What one pair must report. A nonzero lowest_rate_hz also selects the resampling checks in
// MeasuresTheConfiguredDelays instead of the per-burst ones.
struct ExpectedPair {
    double configured_ms;
    // 0, or the lowest rate a resampling chain between the two stages
    // passes: the peak then lands up to a frame or so of that rate away.
    int lowest_rate_hz = 0;
};

// One run of the simulator: `args` follow the options common to all runs, and `bursts` is both
// passed as --bursts and expected back as each pair's count.
struct Chain {
    std::string name;
    std::vector<std::string> args;
    size_t bursts;
    std::map<std::string, ExpectedPair> pairs;  // by "to" tag
};

// GoogleTest prints the parameter with this when a test fails, so the message names the chain.
std::ostream &operator<<(std::ostream &out, const Chain &chain) { return out << chain.name; }

class SimulatedChain : public ::testing::TestWithParam<Chain> {};

// Runs one chain and checks the verdict first, then each reported pair against the expected one
// with the same "to" tag. A pair must have found all its bursts before its delays are judged, so a
// lost burst cannot hide behind good values for the others.
TEST_P(SimulatedChain, MeasuresTheConfiguredDelays)
{
    const Chain &chain = GetParam();
    std::vector<std::string> args{"simulate", "--clock", "virtual", "--json", "--no-progress", "--bursts",
                                  std::to_string(chain.bursts)};
    args.insert(args.end(), chain.args.begin(), chain.args.end());
    int status = -1;
    const auto result = RunAdmtoolJson(args, status);
    ASSERT_TRUE(result.is_object());
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(result["ok"].get<bool>());
    EXPECT_EQ(result["unmatched"], 0);
    EXPECT_TRUE(result["library_errors"].empty());
    // Catches pairs that were not reported, while the lookup in the loop catches tags nobody
    // expected. Both are ASSERTs because at() would throw on an unknown tag.
    ASSERT_EQ(result["pairs"].size(), chain.pairs.size());
    for (const auto &pair : result["pairs"]) {
        const std::string to = pair["to"];
        SCOPED_TRACE(to);
        ASSERT_EQ(chain.pairs.count(to), 1u);
        const ExpectedPair &expected = chain.pairs.at(to);
        // Half a microsecond leaves room for a value rounded to three decimals: 1543 frames at
        // 44.1 kHz are 34.98866 ms, which would round to 34.989.
        EXPECT_NEAR(pair["configured_ms"].get<double>(), expected.configured_ms, 0.0005);
        EXPECT_EQ(pair["count"], chain.bursts);
        EXPECT_EQ(pair["missing"], 0);
        ASSERT_EQ(pair["delays_ms"].size(), chain.bursts);
        // The shift may be one and a half frames of the lowest rate passed: 1500 / 8000 = 0.1875
        // ms at 8 kHz, about 0.034 ms at 44.1 kHz.
        if (expected.lowest_rate_hz > 0) {
            // libsamplerate adds no shift of its own, only where the band-limited peak lands.
            EXPECT_LE(std::fabs(pair["resampling_ms"].get<double>()), 1500.0 / expected.lowest_rate_hz);
            EXPECT_LE(std::fabs(pair["error_ms"].get<double>()), kToleranceMs);
        } else {
            // Compared exactly: with no rate change between the two stages there is no shift to
            // allow for.
            EXPECT_EQ(pair["resampling_ms"].get<double>(), 0.0);
            for (const auto &delay_ms : pair["delays_ms"]) {
                EXPECT_NEAR(delay_ms.get<double>(), expected.configured_ms, kToleranceMs);
            }
        }
    }
}

// A table of hand-picked cases, then one case per sample format. Delays may be given in frames:
// 441f at 44.1 kHz is 10 ms. In "resampling", stage d runs at 96 kHz but still expects 8000 as its
// lowest rate, since the signal has already passed through c at 8 kHz.
std::vector<Chain> Chains()
{
    std::vector<Chain> chains = {
        {"defaults", {}, 5,
         {{"handle=13:effect", {5, 0}}, {"handle=13:mixer", {20, 0}}, {"handle=13:hal", {35, 0}},
          {"handle=21:resample", {10, 44100}}, {"handle=21:mixer", {12, 44100}}, {"handle=21:hal", {30, 44100}}}},
        {"s16_48k_480", {"--stream", "13:render=0ms,mixer=20ms,hal=35ms"}, 10,
         {{"handle=13:mixer", {20, 0}}, {"handle=13:hal", {35, 0}}}},
        {"frames_44k1_64", {"--rate", "44100", "--stream", "13:a=0ms,b=441f,c=1543f/buffer=64"}, 10,
         {{"handle=13:b", {10, 0}}, {"handle=13:c", {1543 / 44.1, 0}}}},
        {"mono_8k_3840", {"--rate", "8000", "--channels", "1", "--buffer", "3840", "--stream", "13:a=0ms,b=125ms"}, 6,
         {{"handle=13:b", {125, 0}}}},
        {"f32_96k_64", {"--rate", "96000", "--stream", "13:a=0ms/format=f32/buffer=64,b=7.5ms/format=f32/buffer=64"}, 8,
         {{"handle=13:b", {7.5, 0}}}},
        {"buffers_differ", {"--stream", "13:a=0ms/buffer=64,b=3.3ms/buffer=1024,c=41ms/buffer=3840/format=u8"}, 8,
         {{"handle=13:b", {3.3, 0}}, {"handle=13:c", {41, 0}}}},
        // Longer than ADMDetect takes: a peak in any step dated right.
        {"long_buffers", {"--channels", "8", "--format", "f32", "--stream",
                          "13:a=0ms/buffer=1920,b=12.34ms/buffer=4096,c=40ms/buffer=8192/format=s16"},
         8,
         {{"handle=13:b", {12.34, 0}}, {"handle=13:c", {40, 0}}}},
        {"resampling", {"--stream", "13:a=0ms,b=10ms/rate=44100,c=20ms/rate=8000/gain=-6,d=30ms/rate=96000/format=s24"},
         8,
         {{"handle=13:b", {10, 44100}}, {"handle=13:c", {20, 8000}}, {"handle=13:d", {30, 8000}}}},
        {"gain_only", {"--stream", "13:a=0ms,b=5ms/gain=-20dB,c=9ms/gain=12/format=f32"}, 6,
         {{"handle=13:b", {5, 0}}, {"handle=13:c", {9, 0}}}},
        {"in_flight_with_pattern", {"--pattern", "11", "--stream", "13:a=0ms,b=2300ms"}, 8,
         {{"handle=13:b", {2300, 0}}}},
        {"many_bursts", {"--period", "200", "--stream", "13:a=0ms,b=50ms,c=80ms/buffer=256"}, 1000,
         {{"handle=13:b", {50, 0}}, {"handle=13:c", {80, 0}}}},
        {"three_streams", {"--stream", "1:a=0ms,b=1ms", "--stream", "2:a=0ms,b=2ms", "--stream", "3:a=0ms,b=3ms"}, 5,
         {{"handle=1:b", {1, 0}}, {"handle=2:b", {2, 0}}, {"handle=3:b", {3, 0}}}},
        {"tone", {"--shape", "tone", "--stream", "13:a=0ms,b=17ms"}, 5, {{"handle=13:b", {17, 0}}}},
        {"across_midnight", {"--start", "23:59:57.000", "--stream", "13:a=0ms,b=20ms"}, 6,
         {{"handle=13:b", {20, 0}}}},
    };
    // 12.34 ms at 16 kHz is 197.44 frames, so the delay falls between two frames, and the buffers
    // of 160 and 100 frames last 10 and 6.25 ms, so their edges rarely coincide.
    for (const std::string format : {"s16", "u8", "s32", "q8.24", "f32", "s24", "iec61937", "0x3D000001",
                                     "0x3D000002", "0x3D000003", "0x3D000004"}) {
        // The name becomes part of the test's name, where GoogleTest takes only letters, digits
        // and underscores, hence q8_24 for q8.24. It must also be unique in the list.
        chains.push_back({"format_" + std::string(format == "q8.24" ? "q8_24" : format),
                          {"--rate", "16000", "--format", format, "--stream", "13:a=0ms/buffer=160,b=12.34ms/buffer=100"},
                          5,
                          {{"handle=13:b", {12.34, 0}}}});
    }
    return chains;
}

INSTANTIATE_TEST_SUITE_P(Chains, SimulatedChain, ::testing::ValuesIn(Chains()),
                         [](const auto &param_info) { return param_info.param.name; });

TEST(SimulateVerdict, FailsWhenTheToleranceIsBelowTheTimeOfDayResolution)
{
    // Starts at a value that neither verdict uses, so a status that was never set cannot pass for
    // 0 or 1.
    int status = -1;
    // At 44.1 kHz buffer times fall between whole ms, so the log's truncation shows.
    const auto result = RunAdmtoolJson({"simulate", "--clock", "virtual", "--json", "--no-progress", "--rate", "44100",
                                        "--tolerance", "0.001", "--stream", "13:a=0ms,b=20ms"},
                                       status);
    // A failed verdict still yields the full JSON report; only the exit status and the "ok" and
    // "within" fields tell it from a good one.
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(result["ok"].get<bool>());
    EXPECT_FALSE(result["pairs"][0]["within"].get<bool>());
}

// Zero must not be taken for "not given" and replaced by a default: the report has to echo it as
// the tolerance in use, and the run has to fail by it.
TEST(SimulateVerdict, AToleranceOfZeroMeansZero)
{
    int status = -1;
    const auto result = RunAdmtoolJson({"simulate", "--clock", "virtual", "--json", "--no-progress", "--rate", "44100",
                                        "--tolerance", "0", "--stream", "13:a=0ms,b=20ms"},
                                       status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(result["tolerance_ms"], 0.0);
    EXPECT_FALSE(result["ok"].get<bool>());
}

// The peak follows from 16-bit full scale: 32768 * 10^(-12/20) is about 8231. The two runs differ
// only in the threshold, one above that peak and one below it.
TEST(SimulateVerdict, FailsWhenTheZeroThresholdHidesTheBursts)
{
    // -12 dBFS peaks at 8231; a threshold of 9000 calls all of it silence.
    int status = -1;
    const auto hidden = RunAdmtoolJson({"simulate", "--clock", "virtual", "--json", "--no-progress", "--level", "-12",
                                        "--threshold", "9000", "--stream", "13:a=0ms,b=20ms"},
                                       status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(hidden["detections"], 0);
    // The pair is still listed although nothing was detected, with every burst counted as missing.
    // No --bursts is passed, so the 5 is the tool's own default.
    EXPECT_EQ(hidden["pairs"][0]["missing"], 5);

    // The same signal with the threshold under its peak passes, which shows that the threshold,
    // not the low level, made the first run fail.
    const auto seen = RunAdmtoolJson({"simulate", "--clock", "virtual", "--json", "--no-progress", "--level", "-12",
                                      "--threshold", "8000", "--stream", "13:a=0ms,b=20ms"},
                                     status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(seen["pairs"][0]["count"], 5);
}

} // namespace
} // namespace admtool_test
