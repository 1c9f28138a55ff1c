// A live run's totals: every burst handed on counts for its stream, so a
// pair's missing bursts include those before its first delay and never
// fall.
#include "analysis/live_metrics.h"

#include <gtest/gtest.h>

namespace admtool {
namespace {

TEST(LiveMetrics, CountsEachPairsDelaysAndTheStreamsBurstsThatLackAStage)
{
    StreamBursts stream;
    stream.handle = 13;
    stream.stages = {"render", "hal", "mixer"};
    // Which stages (render 0, hal 1, mixer 2) each burst holds, and the
    // pairs' bursts and missing ones after it.
    struct Step {
        std::vector<uint32_t> stages;
        uint64_t hal_count, hal_missing, mixer_count, mixer_missing;
        size_t pairs;
    };
    const Step steps[] = {
        {{0}, 0, 0, 0, 0, 0},        // no pair yet
        {{0, 1}, 1, 1, 0, 0, 1},     // render->hal: the first burst lacked hal
        {{0, 1, 2}, 2, 1, 1, 2, 2},  // render->mixer appears with two bursts behind it
        {{1, 2}, 2, 2, 1, 3, 2},     // the reference missed it
        {{0, 1, 2}, 3, 2, 2, 3, 2},
    };
    LiveDelays delays({});
    LiveMetrics metrics;
    uint64_t number = 0;
    for (const auto &step : steps) {
        Burst burst;
        for (const uint32_t stage : step.stages) {
            burst.members.push_back({stage, 1000.0 * static_cast<double>(number) + 10.0 * stage});
        }
        const CompletedBurst completed{&stream, &burst, ++number};
        metrics.Add(completed, delays.Of(completed));

        SCOPED_TRACE("burst " + std::to_string(number));
        const auto pairs = metrics.Pairs();
        ASSERT_EQ(pairs.size(), step.pairs);
        for (const auto &pair : pairs) {
            EXPECT_EQ(pair.from.Text(), "handle=13:render");
            const bool hal = pair.to.stage == "hal";
            EXPECT_EQ(pair.delays.Count(), hal ? step.hal_count : step.mixer_count) << pair.to.stage;
            EXPECT_EQ(pair.missing, hal ? step.hal_missing : step.mixer_missing) << pair.to.stage;
            EXPECT_EQ(pair.delays.SumSeconds(), (hal ? 0.01 : 0.02) * static_cast<double>(pair.delays.Count()));
        }
    }
}

} // namespace
} // namespace admtool
