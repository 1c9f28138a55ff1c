/*
 * Registers the `simulate` subcommand and later carries it out from the one SimulateOptions that
 * the parsing callbacks fill. A run settles which streams to use, checks and plans them, and
 * builds one test signal per stream and one feed per stage. It then drives the feeds while the
 * library's log is captured, matches the captured records to the feeds and judges the errors
 * against a tolerance. A step that cannot be done ends the run with an error, while delays that
 * are off end it normally with Outcome::kFailed. The option callbacks keep references to the
 * options object, so it must outlive the parsing.
 */
#include "cli/simulate_command.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include <fmt/format.h>

#include "burst_schedule.h"
#include "cli/layout_options.h"
#include "cli/name_choice.h"
#include "cli/number_options.h"
#include "cli/print_results.h"
#include "log/time_of_day.h"
#include "log_capture.h"
#include "output/json_schema.h"
#include "output/simulation_output.h"
#include "property.h"
#include "sim/captured_log_writer.h"
#include "sim/delay_matching.h"
#include "sim/simulation_verdict.h"
#include "sim/stage_plan.h"
#include "test_signal.h"

namespace admtool {
namespace {

// 1 ms because the logged time of day has whole milliseconds, plus 0.01 ms for two offsets printed
// to two decimals, each off by up to 0.005 ms.
constexpr double kVirtualToleranceMs = 1.01;
// In real time the library reads the clock a little after the simulator
// notes when it handed the buffer over.
constexpr double kRealTimeToleranceMs = 2.0;
constexpr int64_t kRealTimeLeadNs = 200'000'000;  // time to cut the first buffers before they are due

// Runs inside an option callback, which has no way to return a Result, so a bad text becomes the
// exception that CLI11 reports as a parse error.
StreamDescription ParsedStream(const std::string &text)
{
    auto stream = ParseStreamText(text);
    if (!stream) {
        throw CLI::ValidationError("--stream", stream.error().message);
    }
    return std::move(*stream);
}

// Picks one source and never merges them: the chain file first, then the --stream texts, then the
// defaults. The options exclude each other on the command line, so the order matters only to a
// caller that fills the struct itself.
Result<std::vector<StreamDescription>> Streams(const SimulateOptions &options)
{
    if (options.chain_path) {
        auto streams = ReadStreamFile(*options.chain_path);
        // A file that reads well but lists nothing is refused here; a failed read skips this test
        // and goes back to the caller as its own error.
        if (streams && streams->empty()) {
            return UsageError(*options.chain_path + ": no stream to simulate");
        }
        return streams;
    }
    if (!options.streams.empty()) {
        return options.streams;
    }
    std::vector<StreamDescription> streams;
    streams.reserve(std::size(kDefaultStreams));
    for (const char *text : kDefaultStreams) {
        auto stream = ParseStreamText(text);
        // The default texts are constants of the program, so a failure here is reported as an
        // internal error and not as the user's mistake.
        if (!stream) {
            return InternalError("the default stream " + stream.error().message);
        }
        streams.push_back(std::move(*stream));
    }
    return streams;
}

// Wall time of source time 0: the virtual clock's day is 2026-01-01 (UTC+8).
int64_t OriginNs(const SimulateOptions &options)
{
    if (options.clock == Pacing::kRealTime) {
        struct timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        // On a whole ms, like the virtual clock's start, so that both clocks
        // cut the same buffer times to the same milliseconds.
        const int64_t origin_ns = int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec + kRealTimeLeadNs;
        // Divides down and adds one, so the result is always later than the time plus its lead:
        // 5.3 ms becomes 6 ms, and exactly 5 ms becomes 6 ms too.
        return (origin_ns / 1'000'000 + 1) * 1'000'000;
    }
    // The zeroed fields already mean January and midnight; tm_year counts from 1900 and tm_mday
    // from 1.
    struct tm day {};
    day.tm_year = 2026 - 1900;
    day.tm_mday = 1;
    // timegm takes the fields as UTC, so the zone's offset comes off to get local midnight: at
    // UTC+8 that is 16:00 UTC of the day before.
    const int64_t midnight_s = static_cast<int64_t>(timegm(&day)) - kReportOffsetSeconds;
    // The sum is made in ms and then scaled to ns. The default start of 36'000'000 ms gives
    // 10:00:00 local time, and the result, about 1.77e18, fits an int64_t.
    return (midnight_s * 1000 + options.start_ms) * 1'000'000;
}

// Adds up the chain lengths, as chains may differ in length; the two default streams of four
// stages each give 8.
size_t StageCount(const std::vector<std::vector<StagePlan>> &plans)
{
    size_t count = 0;
    for (const auto &chain : plans) {
        count += chain.size();
    }
    return count;
}

// Only a missing --tolerance falls back to the clock's default; an explicit 0 is kept and demands
// an exact match.
double ToleranceMs(const SimulateOptions &options)
{
    return options.tolerance_ms.value_or(options.clock == Pacing::kVirtual ? kVirtualToleranceMs
                                                                           : kRealTimeToleranceMs);
}

// The streams and their stages: --stream or --chain, and the defaults of stages without their own.
void AddChainOptions(CLI::App &app, SimulateOptions &options)
{
    const std::string chains = "Chains";
    auto *stream = app.add_option_function<std::vector<std::string>>(
                          "--stream",
                          [&options](const std::vector<std::string> &texts) {
                              // Each --stream takes one text, and TakeAll hands the repeats over
                              // together, so they are appended in command-line order. The first
                              // text that does not parse ends the loop by throwing.
                              for (const auto &text : texts) {
                                  options.streams.push_back(ParsedStream(text));
                              }
                          },
                          "A stream, repeatable: HANDLE:STAGE=DELAY[/KEY=VALUE...][,STAGE=DELAY...]; DELAY "
                          "in ms (20ms) or frames at the stage's rate (960f), counted from the first stage; "
                          "keys gain (dB), rate (Hz, resamples), format, buffer (frames) (default: the two "
                          "streams below)")
                       ->type_name("STREAM")
                       ->allow_extra_args(false)
                       ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                       ->group(chains);
    // Only the path is stored while parsing. Streams() reads the file once the command runs, so a
    // bad file shows up as an error of the run.
    app.add_option_function<std::string>(
           "--chain", [&options](const std::string &path) { options.chain_path = path; },
           "The streams as a JSON file (see README) (default: none)")
        ->type_name("FILE.json")
        ->excludes(stream)
        ->group(chains);
    AddRateOption(app, options.rate_hz, "Sample rate of a stream's first stage in Hz")->group(chains);
    AddChannelsOption(app, options.channels, "Channels of every stream")->group(chains);
    AddSampleFormatOption(app, "--format", options.format, "Sample format of stages without their own")
        ->group(chains);
    // Two limits meet here: the range check refuses sizes above kMostSimulatedBufferFrames, while
    // going over kMaxBufferBytes only changes which library call takes the buffer.
    app.add_option("--buffer", options.buffer_frames,
                   fmt::format("Buffer size in frames of stages without their own, up to {}; buffers over {} "
                               "bytes ({} frames of 2-channel s16) go through ADMDetectAnyLength",
                               kMostSimulatedBufferFrames, kMaxBufferBytes, MaxBufferFrames(2, 2)))
        ->type_name("FRAMES")
        ->check(CLI::Range(1, kMostSimulatedBufferFrames))
        ->capture_default_str()
        ->group(chains);
}

// How the run goes: its clock, the library's zero threshold, the accepted error and what it writes.
void AddRunOptions(CLI::App &app, SimulateOptions &options)
{
    const std::string run = "Run";
    // The transform turns the typed name into its Pacing value; the default is set through NameOf
    // so that the help shows a name as well.
    app.add_option("--clock", options.clock,
                   "real: each buffer at its time on the wall clock (the first streams, as many as half the CPUs, "
                   "at real-time priority with a short spin before each deadline, at most a quarter of their time; "
                   "the others at normal priority); virtual: a simulated wall clock set to each buffer's time, exact "
                   "and as fast as the machine goes")
        ->transform(NameChoice(PacingNames()))
        ->default_str(NameOf(PacingNames(), options.clock))
        ->group(run);
    // Stored as ms since midnight: 09:05:03.007 becomes 32'703'007. OriginNs() uses it for the
    // virtual clock alone; in real time it has no effect.
    app.add_option_function<std::string>(
           "--start",
           [&options](const std::string &text) {
               const auto ms = ParseTimeOfDay(text, true);
               if (!ms) {
                   throw CLI::ValidationError("--start", "expected HH:MM:SS or HH:MM:SS.mmm, got '" + text + "'");
               }
               options.start_ms = *ms;
           },
           "Time of day (UTC+8, as logged) at which the virtual clock starts")
        ->type_name("HH:MM:SS[.mmm]")
        ->default_str(FormatTimeOfDay(options.start_ms))
        ->group(run);
    // The optional is assigned only when the option is given, which lets RunSimulate() tell "not
    // set" from an explicit 1 and leave the property alone.
    app.add_option_function<int>(
           "--threshold", [&options](int level) { options.zero_threshold = level; },
           "Zero threshold set through audio.latencymeas.zerothreshold, in 16-bit sample steps (default: unset, "
           "the library's 1)")
        ->type_name("LEVEL")
        ->check(CLI::Range(1, 32767))
        ->group(run);
    app.add_option_function<double>(
           "--tolerance", [&options](double ms) { options.tolerance_ms = ms; },
           "Largest accepted |measured - expected| per burst in ms (default: 1.01 with the virtual clock, "
           "the 1 ms time-of-day resolution plus the 0.01 ms of two rounded offsets; 2 in real time, where "
           "the library reads the clock a little after the buffer is handed over; the expected delay then "
           "includes how late the host handed over the buffers holding the peaks)")
        ->type_name("MS")
        ->check(FiniteRange(0.0, 10'000.0))
        ->group(run);
    app.add_option_function<std::string>(
           "--log", [&options](const std::string &path) { options.log_path = path; },
           "Also write the library's log lines to this file, for analyze (default: none)")
        ->type_name("FILE")
        ->group(run);
    app.add_flag("--json", options.json, fmt::format("Print the result as JSON (schema {})", kJsonSchema))->group(run);
    app.add_flag("--no-progress", options.no_progress, "No progress line (there is none when stderr is no terminal)")
        ->group(run);
}

} // namespace

CLI::App *AddSimulateCommand(CLI::App &parent, SimulateOptions &options)
{
    CLI::App *app = parent.add_subcommand(
        "simulate", "Pass the test signal through simulated stages, measure their delays with the library.");
    std::string defaults;
    // Built from the same array that Streams() falls back to, so the help cannot drift from what
    // really runs.
    for (const auto &stream : kDefaultStreams) {
        defaults += std::string("  --stream '") + stream + "'\n";
    }
    app->footer("Each stage's buffers go through ADMDetect as a host would call it (ADMDetectAnyLength\n"
                "where they are longer than ADMDetect takes; EnableADM first,\n"
                "DisableADMByHandle at the end). Without --stream or --chain the streams are:\n" +
                defaults + kExitStatusHelp + " Status 1 also when a delay is off by more than the tolerance.");
    AddChainOptions(*app, options);
    AddRunOptions(*app, options);
    // Must come before AddTestSignalOptions(), which captures the current value as the default
    // shown in the help.
    options.signal.schedule.bursts = 5;
    AddTestSignalOptions(*app, options.signal);
    return app;
}

// Streams and plans are checked before the property is set or any buffer is fed, so bad input ends
// the run without touching the library. An error means that the run could not be completed; a
// completed run returns kPassed or kFailed.
Result<Outcome> RunSimulate(const SimulateOptions &options)
{
    const auto streams = Streams(options);
    if (!streams) {
        return streams.error();
    }
    if (Status checked = CheckStreams(*streams); !checked) {
        return checked.error();
    }
    const StageDefaults defaults{options.rate_hz, options.channels, options.format, options.buffer_frames};
    const auto plans = PlanStages(*streams, defaults);
    if (!plans) {
        return plans.error();
    }

    if (options.zero_threshold) {
        property_set("audio.latencymeas.zerothreshold", std::to_string(*options.zero_threshold).c_str());
    }
    // The feeds need the threshold the library works with, so the fallback has to equal the
    // library's own default of 1.
    const int zero_threshold = options.zero_threshold.value_or(1);
    const vemo_signal::BurstSchedule schedule = vemo_signal::MakeBurstSchedule(options.signal.schedule);
    const int64_t origin_ns = OriginNs(options);
    // Held by pointer so that the reference given to a StageFeed stays valid when the vector
    // grows. Declared before the feeds, the sources are also destroyed after them.
    std::vector<std::unique_ptr<vemo_signal::TestSignal>> sources;
    std::vector<StreamFeeds> feeds;
    for (const auto &chain : *plans) {
        // One signal serves the whole stream, made at the rate of its first stage; front()
        // requires a chain of at least one stage.
        sources.push_back(
            std::make_unique<vemo_signal::TestSignal>(schedule, options.signal.shape, chain.front().rate_hz));
        StreamFeeds stream;
        for (const auto &plan : chain) {
            // stream.size() is the index of the stage being added, so handle 13 gives 13000, 13001
            // and so on. The seeds differ between the stages of a stream and are the same in every
            // run.
            const auto phase_seed = static_cast<uint32_t>(plan.handle) * 1000u + static_cast<uint32_t>(stream.size());
            stream.push_back(std::make_unique<StageFeed>(plan, *sources.back(), schedule.onset_ms, origin_ns,
                                                         zero_threshold, phase_seed));
        }
        feeds.push_back(std::move(stream));
    }

    std::vector<virtual_host::LogRecord> records;
    {
        // The block ends the capture before anything is written or matched. Take() has to be
        // called while the capture still exists, and the records live outside the block to survive
        // it.
        virtual_host::LogCapture capture;
        const bool progress = !options.no_progress && isatty(STDERR_FILENO) != 0;
        if (Status ran = RunPipeline(feeds, options.clock, progress, capture); !ran) {
            return ran.error();
        }
        records = capture.Take();
    }
    // Written before the matching, so the log file is there for analysis even when the verdict is
    // a failure.
    if (options.log_path) {
        if (Status written = WriteCapturedLog(records, *options.log_path); !written) {
            return InputError("--log: " + written.error().message);
        }
    }

    // Bursts are told apart by at least the shortest interval of the schedule.
    const MatchedRun run = MatchDetections(feeds, records, vemo_signal::ShortestIntervalMs(options.signal.schedule));
    const SimulationFacts facts{NameOf(PacingNames(), options.clock), plans->size(), StageCount(*plans),
                                schedule.onset_ms.size(), ToleranceMs(options)};
    // Judged with the tolerance stored in the facts, so the limit handed to the output is the one
    // that was applied.
    const SimulationVerdict verdict = JudgeRun(run, facts.tolerance_ms);
    const std::string text = options.json ? SimulationJson(facts, run, verdict) : SimulationTable(facts, run, verdict);
    // A failed print outranks the verdict: even a run within tolerance returns the error, because
    // its result was not delivered.
    if (Status printed = PrintResults(text); !printed) {
        return printed.error();
    }
    return verdict.ok ? Outcome::kPassed : Outcome::kFailed;
}

} // namespace admtool
