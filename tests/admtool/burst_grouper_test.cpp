#include "analysis/burst_grouper.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace admtool {
namespace {

struct Detection {
    int32_t handle;
    std::string stage;
    double instant_ms;
};

struct StageSpec {
    std::string name;
    double delay_ms;
    std::vector<size_t> missed;  // bursts this stage does not report
};

// Detections of `onsets_ms.size()` bursts through the stages, in log (time) order.
std::vector<Detection> Log(int32_t handle, const std::vector<double> &onsets_ms, const std::vector<StageSpec> &stages)
{
    std::vector<Detection> log;
    for (size_t b = 0; b < onsets_ms.size(); ++b) {
        for (const auto &stage : stages) {
            if (std::find(stage.missed.begin(), stage.missed.end(), b) == stage.missed.end()) {
                // A little jitter, as the log's truncation gives.
                log.push_back({handle, stage.name, onsets_ms[b] + stage.delay_ms + static_cast<double>((b * 7) % 10) / 10.0});
            }
        }
    }
    std::stable_sort(log.begin(), log.end(), [](const Detection &a, const Detection &b) { return a.instant_ms < b.instant_ms; });
    return log;
}

std::vector<double> Periodic(size_t n, double period_ms)
{
    std::vector<double> onsets;
    for (size_t i = 0; i < n; ++i) {
        onsets.push_back(36'000'000.0 + period_ms * static_cast<double>(i));
    }
    return onsets;
}

std::vector<double> Patterned(size_t n, uint32_t seed)
{
    std::mt19937 draws(seed);
    std::vector<double> onsets{36'000'000.0};
    while (onsets.size() < n) {
        onsets.push_back(onsets.back() + 900.0 + static_cast<double>(draws() % 201));
    }
    return onsets;
}

StreamBursts Group(const std::vector<Detection> &log, std::optional<double> period_hint_ms, GroupingCounts *counts = nullptr)
{
    BurstGrouper grouper(GroupingOptions{period_hint_ms});
    for (const auto &d : log) {
        grouper.Add(d.handle, d.stage, d.instant_ms);
    }
    grouper.Finish();
    if (counts != nullptr) {
        *counts = grouper.Counts();
    }
    return *grouper.Streams().front();
}

double InstantOf(const StreamBursts &stream, size_t burst, const std::string &stage)
{
    const auto it = std::find(stream.stages.begin(), stream.stages.end(), stage);
    const double *instant = stream.bursts[burst].InstantOf(static_cast<uint32_t>(it - stream.stages.begin()));
    return instant != nullptr ? *instant : std::nan("");
}

// Every burst must hold exactly the stages that reported it, at their delay behind `first`.
void ExpectGrouped(const StreamBursts &stream, const std::vector<double> &onsets_ms, const std::vector<StageSpec> &stages)
{
    ASSERT_EQ(stream.bursts.size(), onsets_ms.size());
    for (size_t b = 0; b < onsets_ms.size(); ++b) {
        SCOPED_TRACE("burst " + std::to_string(b));
        for (const auto &stage : stages) {
            const double instant = InstantOf(stream, b, stage.name);
            const bool missed = std::find(stage.missed.begin(), stage.missed.end(), b) != stage.missed.end();
            if (missed) {
                EXPECT_TRUE(std::isnan(instant)) << stage.name;
            } else {
                EXPECT_NEAR(instant - onsets_ms[b], stage.delay_ms, 1.0) << stage.name;
            }
        }
    }
}

TEST(BurstGrouper, GroupsEachBurstOncePerStage)
{
    struct Case {
        const char *name;
        std::vector<double> onsets_ms;
        std::vector<StageSpec> stages;
        std::optional<double> period_hint_ms;
    };
    const Case cases[] = {
        {"fixed period", Periodic(12, 1000), {{"render", 0, {}}, {"mixer", 20, {}}, {"hal", 35, {}}}, std::nullopt},
        {"a stage misses bursts", Periodic(12, 1000), {{"render", 0, {}}, {"hal", 35, {3, 4, 9}}}, std::nullopt},
        {"the first stage misses a burst", Periodic(12, 1000), {{"render", 0, {5}}, {"mixer", 20, {}}}, std::nullopt},
        {"stages missing in turns", Periodic(12, 1000),
         {{"render", 0, {2, 7}}, {"mixer", 20, {0, 3}}, {"hal", 35, {3, 11}}}, std::nullopt},
        {"the log starts after the first stage's first line", Periodic(12, 1000),
         {{"render", 0, {0}}, {"mixer", 20, {}}, {"hal", 35, {}}}, std::nullopt},
        {"short period with a hint", Periodic(20, 250), {{"a", 0, {}}, {"b", 90, {6}}}, 250.0},
        {"fewer bursts than the lock needs", Periodic(3, 1000), {{"render", 0, {}}, {"hal", 35, {1}}}, std::nullopt},
        // Bursts in flight: the pattern's intervals tell which burst a late stage reports.
        {"pattern, 2.5 s behind", Patterned(20, 7), {{"render", 0, {}}, {"mixer", 20, {}}, {"hal", 2500, {}}},
         std::nullopt},
        {"pattern, 4.2 s behind, missing bursts", Patterned(30, 3),
         {{"render", 0, {4}}, {"far", 4200, {0, 1, 13}}}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ExpectGrouped(Group(Log(13, c.onsets_ms, c.stages), c.period_hint_ms), c.onsets_ms, c.stages);
    }
}

TEST(BurstGrouper, InfersThePeriodDespiteMissedBursts)
{
    BurstGrouper grouper(GroupingOptions{});
    for (const auto &d : Log(13, Periodic(20, 750), {{"a", 0, {3, 4, 10}}, {"b", 10, {}}})) {
        grouper.Add(d.handle, d.stage, d.instant_ms);
    }
    grouper.Finish();
    ASSERT_TRUE(grouper.PeriodMs(13).has_value());
    EXPECT_NEAR(*grouper.PeriodMs(13), 750.0, 1.0);
}

TEST(BurstGrouper, CountsRepeatedAndExtraDetections)
{
    auto log = Log(13, Periodic(10, 1000), {{"render", 0, {}}, {"hal", 35, {}}});
    // A log collected twice repeats lines; a spurious second detection is kept out.
    std::vector<Detection> doubled;
    for (size_t i = 0; i < log.size(); ++i) {
        doubled.push_back(log[i]);
        if (i == 4 || i == 5 || i == 12) {
            doubled.push_back(log[i]);
        }
        if (i == 8) {
            doubled.push_back({13, "hal", log[i].instant_ms + 300.0});
        }
    }
    GroupingCounts counts;
    const StreamBursts stream = Group(doubled, std::nullopt, &counts);
    EXPECT_EQ(counts.duplicates, 3u);
    EXPECT_EQ(counts.extra, 1u);
    ExpectGrouped(stream, Periodic(10, 1000), {{"render", 0, {}}, {"hal", 35, {}}});
}

TEST(BurstGrouper, KeepsStreamsApart)
{
    auto log = Log(13, Periodic(8, 1000), {{"render", 0, {}}, {"hal", 35, {}}});
    const auto other = Log(21, Periodic(8, 1000), {{"render", 3, {}}, {"hal", 12, {}}});
    log.insert(log.end(), other.begin(), other.end());
    std::stable_sort(log.begin(), log.end(), [](const Detection &a, const Detection &b) { return a.instant_ms < b.instant_ms; });
    BurstGrouper grouper(GroupingOptions{});
    for (const auto &d : log) {
        grouper.Add(d.handle, d.stage, d.instant_ms);
    }
    grouper.Finish();
    const auto streams = grouper.Streams();
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0]->handle, 13);
    EXPECT_EQ(streams[1]->handle, 21);
    EXPECT_EQ(streams[0]->bursts.size(), 8u);
    EXPECT_EQ(streams[1]->bursts.size(), 8u);
    EXPECT_NEAR(InstantOf(*streams[1], 2, "hal") - InstantOf(*streams[1], 2, "render"), 9.0, 1.0);
}

TEST(BurstGrouper, TracksASlowDriftAndAStep)
{
    std::vector<Detection> log;
    for (size_t b = 0; b < 40; ++b) {
        const double onset = 1'000'000.0 + 1000.0 * static_cast<double>(b);
        const double delay = 35.0 + 0.5 * static_cast<double>(b) + (b >= 20 ? 150.0 : 0.0);
        log.push_back({13, "render", onset});
        log.push_back({13, "hal", onset + delay});
    }
    const StreamBursts stream = Group(log, std::nullopt);
    ASSERT_EQ(stream.bursts.size(), 40u);
    for (size_t b = 0; b < 40; ++b) {
        const double delay = 35.0 + 0.5 * static_cast<double>(b) + (b >= 20 ? 150.0 : 0.0);
        EXPECT_DOUBLE_EQ(InstantOf(stream, b, "hal") - InstantOf(stream, b, "render"), delay) << b;
    }
}

} // namespace
} // namespace admtool
