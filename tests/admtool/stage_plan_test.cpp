// Stages resolved for a run: defaults, rates along a chain, delays in ms.
#include "sim/stage_plan.h"

#include <gtest/gtest.h>

namespace admtool {
namespace {

Result<std::vector<std::vector<StagePlan>>> Plan(const char *text)
{
    const auto stream = ParseStreamText(text);
    EXPECT_TRUE(stream.ok()) << text;
    const StageDefaults defaults{48000, 2, vemo_signal::FindSampleFormat("s16"), 480};
    return PlanStages({*stream}, defaults);
}

TEST(PlanStages, FollowsRatesAndGainsAlongTheChain)
{
    const auto plans = Plan("13:a=0ms,b=441f/rate=44100/gain=-6,c=20ms/gain=-6,d=30ms/rate=8000/format=u8/buffer=80");
    ASSERT_TRUE(plans.ok()) << plans.error().message;
    const std::vector<StagePlan> &chain = plans->front();
    ASSERT_EQ(chain.size(), 4u);
    EXPECT_EQ(chain[0].Tag(), "handle=13:a");
    EXPECT_EQ(chain[0].rates_hz, (std::vector<int>{48000}));
    EXPECT_EQ(chain[1].rate_hz, 44100);
    EXPECT_DOUBLE_EQ(chain[1].delay_ms, 10.0);  // 441 frames at 44.1 kHz
    EXPECT_EQ(chain[2].rate_hz, 44100);          // keeps the rate before it
    EXPECT_DOUBLE_EQ(chain[2].gain_db, -12.0);
    EXPECT_EQ(chain[2].rates_hz, (std::vector<int>{48000, 44100}));
    EXPECT_EQ(chain[3].rates_hz, (std::vector<int>{48000, 44100, 8000}));
    EXPECT_STREQ(chain[3].format->name, "u8");
    EXPECT_EQ(chain[3].BufferBytes(), 160u);
}

TEST(PlanStages, RefusesWhatTheResamplerCannotTakeOrDelaysThatDecrease)
{
    const struct {
        const char *text;
        const char *error;
    } cases[] = {
        // libsamplerate converts between rates at most 256 times apart, either way.
        {"13:a=0ms/rate=1000,b=10ms/rate=768000", "handle=13:b: cannot resample 1000 Hz to 768000 Hz"},
        {"13:a=0ms/rate=768000,b=10ms/rate=2000", "cannot resample 768000 Hz to 2000 Hz"},
        {"13:a=0ms,b=20ms,c=10ms", "handle=13:c: delay 10.000 ms is less than the 20.000 ms of 'b'"},
        // Each frame of a delay is simulated: 1e9 ms would run for many minutes.
        {"13:a=0ms,b=1e9ms", "handle=13:b: delay 1000000000.000 ms is longer than the 600000 ms"},
        {"13:a=0ms,b=28800001f/rate=48000", "delay 600000.021 ms is longer"},
    };
    for (const auto &c : cases) {
        const auto plans = Plan(c.text);
        ASSERT_FALSE(plans.ok()) << c.text;
        EXPECT_EQ(plans.error().kind, ErrorKind::kUsage);
        EXPECT_NE(plans.error().message.find(c.error), std::string::npos) << plans.error().message;
    }
    EXPECT_TRUE(Plan("13:a=0ms,b=1ms/format=f32/buffer=1920").ok());  // ADMDetect's 15360 bytes exactly
    EXPECT_TRUE(Plan("13:a=0ms,b=1ms/format=f32/buffer=1921").ok());  // beyond: ADMDetectAnyLength
    EXPECT_TRUE(Plan("13:a=0ms,b=600000ms").ok());
    EXPECT_TRUE(Plan("13:a=0ms/rate=1000,b=10ms/rate=256000").ok());  // 256 times: the converter's limit
}

} // namespace
} // namespace admtool
