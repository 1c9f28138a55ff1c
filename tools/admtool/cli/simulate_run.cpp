/*
 * Turns the options into a run of the library and an exit code. Streams are read, checked and
 * planned into chains of stages; a chain gets one TestSignal and one StageFeed per stage, and all
 * share one burst schedule and one time origin. RunPipeline drives the feeds while a
 * DetectionCapture collects records, which are then matched with those same feeds and judged. The
 * feeds and signals must therefore outlive the run until matching is done.
 */
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "audio/burst_schedule.h"
#include "audio/test_signal.h"
#include "cli/exit_status.h"
#include "cli/simulate_command.h"
#include "output/simulation_output.h"
#include "property.h"
#include "sim/captured_log_writer.h"
#include "sim/delay_matching.h"
#include "sim/detection_capture.h"
#include "sim/pipeline_runner.h"
#include "sim/simulation_verdict.h"
#include "sim/stage_plan.h"
#include "sim/stream_description.h"

namespace admtool {
namespace {

constexpr double kVirtualToleranceMs = 1.01;
// In real time the library reads the clock a little after the simulator
// notes when it handed the buffer over.
constexpr double kRealTimeToleranceMs = 2.0;
constexpr int64_t kRealTimeLeadNs = 200'000'000;  // time to cut the first buffers before they are due

std::optional<std::vector<StreamDescription>> Streams(const SimulateOptions &options, std::string &error)
{
    if (!options.chain_path.empty()) {
        return ReadStreamFile(options.chain_path, error);
    }
    std::vector<StreamDescription> streams;
    for (const auto &text : options.streams.empty() ? kDefaultStreams : options.streams) {
        auto stream = ParseStreamText(text, error);
        if (!stream) {
            return std::nullopt;
        }
        streams.push_back(std::move(*stream));
    }
    return streams;
}

// Wall time of source time 0: the virtual clock's day is 2026-01-01 (UTC+8).
int64_t OriginNs(const SimulateOptions &options)
{
    if (options.clock == "real") {
        struct timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        // On a whole ms, like the virtual clock's start, so that both clocks
        // cut the same buffer times to the same milliseconds.
        const int64_t origin_ns = int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec + kRealTimeLeadNs;
        // Adding 1 after the division also moves a time already on a whole ms, so the lead is
        // above 200 ms and at most 201 ms: 5'000'000 ns becomes 6'000'000, and so does 5'999'999.
        return (origin_ns / 1'000'000 + 1) * 1'000'000;
    }
    struct tm day {};
    day.tm_year = 2026 - 1900;
    day.tm_mday = 1;
    // timegm reads the fields as UTC, so eight hours come off to reach midnight in UTC+8. The
    // zeroed tm_mon already means January.
    const int64_t midnight_s = static_cast<int64_t>(timegm(&day)) - 8 * 3600;
    const std::string &t = options.start;
    // Fields are cut by position, so the text must be HH:MM:SS or HH:MM:SS.mmm; stoll throws where
    // it finds no number. "10:00:00.250" has 12 characters and gives 36'000'250 ms, "10:00:00"
    // gives 36'000'000.
    const int64_t ms = ((std::stoll(t.substr(0, 2)) * 60 + std::stoll(t.substr(3, 2))) * 60 + std::stoll(t.substr(6, 2))) * 1000 +
                       (t.size() == 12 ? std::stoll(t.substr(9, 3)) : 0);
    return (midnight_s * 1000 + ms) * 1'000'000;
}

size_t StageCount(const std::vector<std::vector<StagePlan>> &plans)
{
    size_t count = 0;
    for (const auto &chain : plans) {
        count += chain.size();
    }
    return count;
}

} // namespace

int RunSimulate(SimulateOptions &options)
{
    options.signal.Finish();
    std::string error;
    const auto streams = Streams(options, error);
    if (!streams) {
        fmt::print(stderr, "simulate: {}\n", error);
        return kExitBadUsage;
    }
    if (const std::string problem = CheckStreams(*streams); !problem.empty()) {
        fmt::print(stderr, "simulate: {}\n", problem);
        return kExitBadUsage;
    }
    const StageDefaults defaults{options.rate_hz, options.channels, FindSampleFormat(options.format),
                                 options.buffer_frames};
    const auto plans = PlanStages(*streams, defaults, error);
    if (!plans) {
        fmt::print(stderr, "simulate: {}\n", error);
        return kExitBadUsage;
    }

    // A threshold of 0 or less leaves the property as it was, and the feeds then count with 1.
    // Setting it has to come before the run.
    if (options.zero_threshold > 0) {
        property_set("audio.latencymeas.zerothreshold", std::to_string(options.zero_threshold).c_str());
    }
    const int zero_threshold = std::max(1, options.zero_threshold);
    const BurstSchedule schedule = MakeBurstSchedule(options.signal.schedule);
    // In real time the lead starts to run here, so work added between this line and RunPipeline
    // uses it up.
    const int64_t origin_ns = OriginNs(options);
    std::vector<std::unique_ptr<TestSignal>> sources;
    std::vector<StreamFeeds> feeds;
    for (const auto &chain : *plans) {
        // The unique_ptr keeps a signal at a fixed address while `sources` grows, so references to
        // it stay good. The chain must have a first stage, whose rate the signal takes.
        sources.push_back(std::make_unique<TestSignal>(schedule, options.signal.shape, chain.front().rate_hz));
        StreamFeeds stream;
        for (const auto &plan : chain) {
            // Stage 2 of handle 13 gets seed 13002, so neighbouring handles do not overlap below
            // 1000 stages.
            const auto phase_seed = static_cast<uint32_t>(plan.handle) * 1000u + static_cast<uint32_t>(stream.size());
            stream.push_back(std::make_unique<StageFeed>(plan, *sources.back(), schedule.onset_ms, origin_ns,
                                                         zero_threshold, phase_seed));
        }
        feeds.push_back(std::move(stream));
    }

    std::vector<CapturedRecord> records;
    {
        DetectionCapture capture;
        const bool progress = !options.no_progress && isatty(STDERR_FILENO) != 0;
        RunPipeline(feeds, options.clock == "virtual" ? Pacing::kVirtual : Pacing::kRealTime, progress, capture);
        records = capture.Take();
    }
    // Written before the run is judged, so a run that misses its delays still leaves its log. If
    // writing fails, no report is printed.
    if (!options.log_path.empty() && !WriteCapturedLog(records, options.log_path, error)) {
        fmt::print(stderr, "simulate: --log: {}\n", error);
        return kExitFailed;
    }

    // Bursts are told apart by at least the shortest interval of the schedule.
    const double shortest_interval_ms =
        options.signal.schedule.period_ms - (options.signal.schedule.pattern_seed ? options.signal.schedule.spread_ms : 0.0);
    const MatchedRun run = MatchDetections(feeds, records, shortest_interval_ms);
    const SimulationFacts facts{options.clock, plans->size(), StageCount(*plans), schedule.onset_ms.size(),
                                options.tolerance_ms > 0.0 ? options.tolerance_ms
                                : options.clock == "virtual" ? kVirtualToleranceMs
                                                             : kRealTimeToleranceMs};
    const SimulationVerdict verdict = JudgeRun(run, facts.tolerance_ms);
    const std::string text = options.json ? SimulationJson(facts, run, verdict) : SimulationTable(facts, run, verdict);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return verdict.ok ? kExitSuccess : kExitFailed;
}

} // namespace admtool
