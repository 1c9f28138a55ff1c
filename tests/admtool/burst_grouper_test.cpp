/*
 * Feeds made-up detection logs to the burst grouper and checks which detections it puts together
 * as one burst passing through several stages. The helpers build onsets, turn them into detections
 * with a delay per stage and chosen gaps, and compare the grouped bursts with the same onsets and
 * delays. The batch tests add a whole log, call Finish and then read the streams; the live ones
 * take completed bursts after each added line. Because input and expectation come from one
 * specification, a change to a case changes both.
 */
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
    // Counted from 0, as are the bursts in the vectors, while the live tests' "burst n" counts
    // from 1.
    std::vector<size_t> missed;  // bursts this stage does not report
};

// Detections of `onsets_ms.size()` bursts through the stages, in log (time) order.
std::vector<Detection> Log(int32_t handle, const std::vector<double> &onsets_ms, const std::vector<StageSpec> &stages)
{
    std::vector<Detection> log;
    for (size_t b = 0; b < onsets_ms.size(); ++b) {
        for (const auto &stage : stages) {
            // The jitter depends on the burst alone: 0, 0.7, 0.4, 0.1 ms and so on, at most 0.9.
            // Stages of one burst share it, so it shifts the onset and leaves the delays between
            // stages intact.
            if (std::find(stage.missed.begin(), stage.missed.end(), b) == stage.missed.end()) {
                // A little jitter, as the log's truncation gives.
                log.push_back({handle, stage.name, onsets_ms[b] + stage.delay_ms + static_cast<double>((b * 7) % 10) / 10.0});
            }
        }
    }
    // Sorting matters once a delay exceeds the gap between bursts: the late stage's line then
    // stands behind later bursts' first lines. Being stable, it keeps the stages in their given
    // order at equal instants.
    std::stable_sort(log.begin(), log.end(), [](const Detection &a, const Detection &b) { return a.instant_ms < b.instant_ms; });
    return log;
}

std::vector<double> Periodic(size_t n, double period_ms)
{
    std::vector<double> onsets;
    for (size_t i = 0; i < n; ++i) {
        // Onsets start at 36,000,000 ms, ten hours, so instants have the size of times of day in
        // milliseconds.
        onsets.push_back(36'000'000.0 + period_ms * static_cast<double>(i));
    }
    return onsets;
}

std::vector<double> Patterned(size_t n, uint32_t seed)
{
    // The standard fixes this generator's sequence for a given seed, and the remainder is taken
    // directly, so the onsets are the same on every platform. Gaps are whole milliseconds from 900
    // to 1100.
    std::mt19937 draws(seed);
    std::vector<double> onsets{36'000'000.0};
    while (onsets.size() < n) {
        onsets.push_back(onsets.back() + 900.0 + static_cast<double>(draws() % 201));
    }
    return onsets;
}

// For logs with one handle: it returns the first stream. The stream is copied, since Streams()
// hands out pointers and the grouper ends with this function.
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
    // A burst knows its stages by their index in stream.stages. An unknown name gives the index
    // one past the last stage, which no detection has. The result for an absent detection is NaN,
    // which also fails a later EXPECT_NEAR, so a lost detection cannot pass as a delay.
    const double *instant = stream.bursts[burst].InstantOf(static_cast<uint32_t>(it - stream.stages.begin()));
    return instant != nullptr ? *instant : std::nan("");
}

// Every burst must hold exactly the stages that reported it, at their delay behind `first`.
void ExpectGrouped(const StreamBursts &stream, const std::vector<double> &onsets_ms, const std::vector<StageSpec> &stages)
{
    // Stops here on a wrong count, because the loop indexes stream.bursts by onset.
    ASSERT_EQ(stream.bursts.size(), onsets_ms.size());
    for (size_t b = 0; b < onsets_ms.size(); ++b) {
        SCOPED_TRACE("burst " + std::to_string(b));
        for (const auto &stage : stages) {
            const double instant = InstantOf(stream, b, stage.name);
            const bool missed = std::find(stage.missed.begin(), stage.missed.end(), b) != stage.missed.end();
            if (missed) {
                EXPECT_TRUE(std::isnan(instant)) << stage.name;
            } else {
                // The tolerance of 1 ms leaves room for the jitter of up to 0.9 ms that Log adds.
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
    // Stage a's own intervals include 2250 ms across bursts 3 and 4 and 1500 ms across burst 10;
    // these multiples must not pull the result away from 750.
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
        // Index 8 is burst 4's render, so this false hal, 300 ms behind it, is added before the
        // real one at 35 ms. The final check requires the burst to hold the real one.
        if (i == 8) {
            doubled.push_back({13, "hal", log[i].instant_ms + 300.0});
        }
    }
    GroupingCounts counts;
    const StreamBursts stream = Group(doubled, std::nullopt, &counts);
    // Identical lines and a second, different instant for the same stage and burst are counted
    // apart: three of the first kind, one of the second.
    EXPECT_EQ(counts.duplicates, 3u);
    EXPECT_EQ(counts.extra, 1u);
    ExpectGrouped(stream, Periodic(10, 1000), {{"render", 0, {}}, {"hal", 35, {}}});
}

// A sink that takes audio as fast as it comes (ALSA's null device) hands
// every burst through at once; a paced stream never logs one stage's
// detections closer than the library's report delay.
TEST(BurstGrouper, TellsAStreamThatWasNotPacedInRealTime)
{
    // Onsets become 0, 20, 40, 1000 ms and on to 11000: 14 bursts with 13 intervals, two of them
    // short. A short fill at the start must not mark the whole stream as unpaced.
    std::vector<double> filled_at_start = Periodic(12, 1000);
    filled_at_start.insert(filled_at_start.begin() + 1, {36'000'020.0, 36'000'040.0});
    const auto once = Log(13, Periodic(12, 1000), {{"render", 0, {}}, {"hal", 35, {}}});
    auto doubled = once;
    // After the stable sort, each line stands next to its copy at the same instant.
    doubled.insert(doubled.end(), once.begin(), once.end());
    std::stable_sort(doubled.begin(), doubled.end(),
                     [](const Detection &a, const Detection &b) { return a.instant_ms < b.instant_ms; });
    struct Case {
        const char *name;
        std::vector<Detection> log;
        std::optional<double> period_hint_ms;
        bool paced;
        uint64_t short_intervals;
        uint64_t intervals;
    };
    // Intervals are counted within a stage: 12 bursts through two stages give 2 * 11 = 22, and 20
    // bursts give 2 * 19 = 38. The doubled log still gives 22 with none short, so a repeated line
    // adds no interval of zero. A period hint does not alter the verdict, and a stream without
    // intervals counts as paced.
    const Case cases[] = {
        {"paced", Log(13, Periodic(12, 1000), {{"render", 0, {}}, {"hal", 35, {}}}), std::nullopt, true, 0, 22},
        {"every burst at once", Log(13, Periodic(20, 3.7), {{"app", 0, {}}, {"card", 0.5, {}}}), std::nullopt, false,
         38, 38},
        {"every burst at once, period given", Log(13, Periodic(20, 3.7), {{"app", 0, {}}, {"card", 0.5, {}}}), 1000.0,
         false, 38, 38},
        {"the first bursts written at once, then paced", Log(13, filled_at_start, {{"render", 0, {}}}), std::nullopt,
         true, 2, 13},
        {"a paced log collected twice", doubled, std::nullopt, true, 0, 22},
        {"one burst: nothing to tell", Log(13, Periodic(1, 1000), {{"app", 0, {}}, {"card", 0.5, {}}}), std::nullopt,
         true, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const StreamBursts stream = Group(c.log, c.period_hint_ms);
        EXPECT_EQ(stream.Paced(), c.paced);
        EXPECT_EQ(stream.short_intervals, c.short_intervals);
        EXPECT_EQ(stream.intervals, c.intervals);
    }
}

TEST(BurstGrouper, KeepsStreamsApart)
{
    auto log = Log(13, Periodic(8, 1000), {{"render", 0, {}}, {"hal", 35, {}}});
    // Same stage names and onsets as the first stream, with delays that interleave the lines: 13
    // render, 21 render, 21 hal, 13 hal. Only the handle tells them apart.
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
    // In stream 21, hal is 12 ms and render 3 ms behind the onset, which leaves 9; a hal taken
    // from stream 13 would give 32.
    EXPECT_NEAR(InstantOf(*streams[1], 2, "hal") - InstantOf(*streams[1], 2, "render"), 9.0, 1.0);
}

TEST(BurstGrouper, TracksASlowDriftAndAStep)
{
    std::vector<Detection> log;
    for (size_t b = 0; b < 40; ++b) {
        const double onset = 1'000'000.0 + 1000.0 * static_cast<double>(b);
        // The delay creeps from 35 to 44.5 ms over the first 20 bursts, jumps to 195 at burst 20
        // and ends at 204.5. It stays below the period of 1000, so the lines are already in time
        // order.
        const double delay = 35.0 + 0.5 * static_cast<double>(b) + (b >= 20 ? 150.0 : 0.0);
        log.push_back({13, "render", onset});
        log.push_back({13, "hal", onset + delay});
    }
    const StreamBursts stream = Group(log, std::nullopt);
    ASSERT_EQ(stream.bursts.size(), 40u);
    for (size_t b = 0; b < 40; ++b) {
        const double delay = 35.0 + 0.5 * static_cast<double>(b) + (b >= 20 ? 150.0 : 0.0);
        // Exact comparison works because the instants are multiples of 0.5, which doubles hold
        // without rounding; it also shows that the grouper stores instants as given, without
        // smoothing.
        EXPECT_DOUBLE_EQ(InstantOf(stream, b, "hal") - InstantOf(stream, b, "render"), delay) << b;
    }
}

// Live: the detections of a log as it is written, with the bursts handed on
// after each one; `handed_at[n - 1]` is the index of the detection after
// which burst n was handed on.
struct LiveRun {
    std::vector<size_t> handed_at;
    std::vector<size_t> stages_in;  // of each burst handed on
    GroupingCounts counts;
    uint64_t dropped = 0;
    size_t kept = 0;
};

// Mirrors a reader following a growing log: it asks for completed bursts after each line and does
// not call Finish. By default max_kept sets no practical limit on the bursts kept.
LiveRun Live(const std::vector<Detection> &log, size_t max_kept = SIZE_MAX)
{
    LiveRun run;
    BurstGrouper grouper(GroupingOptions{std::nullopt, true, max_kept});
    // Passing no time leaves the log's own instants as the clock; passing one lets waiting bursts
    // fall due without a new line.
    const auto take = [&](size_t at, std::optional<double> now_ms) {
        for (const auto &completed : grouper.TakeCompleted(now_ms)) {
            EXPECT_EQ(completed.number, run.handed_at.size() + 1);  // in order, each once
            run.handed_at.push_back(at);
            run.stages_in.push_back(completed.burst->members.size());
        }
    };
    for (size_t i = 0; i < log.size(); ++i) {
        grouper.Add(log[i].handle, log[i].stage, log[i].instant_ms);
        take(i, std::nullopt);
    }
    // The log goes quiet: a period later the last bursts are due too.
    take(log.size(), log.back().instant_ms + 1001.0);
    // Bursts handed on by the last, quiet call carry the index log.size(), one past the final
    // detection.
    run.counts = grouper.Counts();
    run.dropped = grouper.Streams().front()->dropped_bursts;
    run.kept = grouper.Streams().front()->bursts.size();
    return run;
}

// Like Log, but without jitter or sorting, so tests can compare instants exactly and work out line
// indices. Stages must be listed by rising delay, and delays must be shorter than the gap between
// onsets, or the lines would be out of time order.
std::vector<Detection> Exact(const std::vector<double> &onsets_ms, const std::vector<StageSpec> &stages)
{
    std::vector<Detection> log;
    for (size_t b = 0; b < onsets_ms.size(); ++b) {
        for (const auto &stage : stages) {
            if (std::find(stage.missed.begin(), stage.missed.end(), b) == stage.missed.end()) {
                log.push_back({13, stage.name, onsets_ms[b] + stage.delay_ms});
            }
        }
    }
    return log;
}

TEST(BurstGrouperLive, HandsOnABurstWhenItHoldsTheStagesOfTheBurstsBefore)
{
    // render, mixer, hal per burst: detections 3b, 3b + 1, 3b + 2.
    const LiveRun run = Live(Exact(Periodic(6, 1000), {{"render", 0, {}}, {"mixer", 20, {}}, {"hal", 35, {}}}));
    ASSERT_EQ(run.handed_at.size(), 6u);
    // The first has no burst before it: it waits a period, until burst 2's hal.
    EXPECT_EQ(run.handed_at[0], 5u);
    for (size_t b = 1; b < 6; ++b) {
        EXPECT_EQ(run.handed_at[b], 3 * b + 2) << "burst " << b + 1;  // at its own last line
        EXPECT_EQ(run.stages_in[b], 3u);
    }
}

TEST(BurstGrouperLive, HandsOnABurstThatMissesAStageAPeriodAfterItsLastDetection)
{
    const auto log = Exact(Periodic(6, 1000), {{"render", 0, {}}, {"hal", 35, {3}}});
    const LiveRun run = Live(log);
    ASSERT_EQ(run.handed_at.size(), 6u);
    EXPECT_EQ(run.stages_in[3], 1u);
    // Burst 4 (render at 3000 only) is due at 4000, burst 5's render, the 9th detection.
    EXPECT_EQ(log[run.handed_at[3]].instant_ms, 36'004'000.0);
    // Burst 5 waits for its hal although burst 4 had none: one gap does not lower the number of
    // stages expected of the next burst.
    EXPECT_EQ(run.handed_at[4], run.handed_at[3] + 1);  // burst 5 at its hal
}

TEST(BurstGrouperLive, CountsADetectionAfterItsBurstWasHandedOnAndKeepsMemoryBounded)
{
    // Two lines per burst: index 10 is burst 6's render, and inserting at 20 puts the stray hal
    // after burst 10 is complete, long after burst 6 was handed on.
    auto log = Exact(Periodic(40, 1000), {{"render", 0, {}}, {"hal", 35, {}}});
    log.insert(log.begin() + 20, Detection{13, "hal", log[10].instant_ms + 1.0});  // burst 6's again, late
    const LiveRun run = Live(log, 8);
    // The late line is counted but neither opens a new burst nor hands one on twice.
    EXPECT_EQ(run.handed_at.size(), 40u);
    EXPECT_EQ(run.counts.late, 1u);
    // One burst beyond the limit of 8 is tolerated; the dropped ones are counted, so that kept and
    // dropped still add up to 40.
    EXPECT_LE(run.kept, 9u);
    EXPECT_EQ(run.dropped + run.kept, 40u);
}

TEST(BurstGrouper, KeepsEachDetectionOnceWhenEveryLineIsANewStageAndBurst)
{
    BurstGrouper grouper(GroupingOptions{});
    // A table with a slot per stage and burst would need 5000 * 5000 = 25 million entries for 5000
    // detections, so the input grows such a layout as fast as possible.
    constexpr size_t kLines = 5000;
    for (size_t i = 0; i < kLines; ++i) {
        grouper.Add(13, "stage" + std::to_string(i), 36'000'000.0 + 1000.0 * static_cast<double>(i));
    }
    grouper.Finish();
    const StreamBursts &stream = *grouper.Streams().front();
    size_t members = 0;
    for (const auto &burst : stream.bursts) {
        members += burst.members.size();
    }
    // No slot per stage and burst: each detection is stored once.
    EXPECT_EQ(members, kLines);
    EXPECT_EQ(stream.stages.size(), kLines);
}

} // namespace
} // namespace admtool
