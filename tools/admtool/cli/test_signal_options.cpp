/*
 * Adds the options of the test signal to a command and checks them in two steps. Each value is
 * first held to its own range as it is parsed; a callback that runs when parsing is complete then
 * compares the values with each other. By then the options are stored, so their order on the
 * command line does not matter. Both steps work on the caller's struct by reference, so it must
 * outlive the parsing.
 */
#include "cli/test_signal_options.h"

#include <cmath>

#include <fmt/format.h>

#include "audio/shape_names.h"
#include "cli/name_choice.h"
#include "cli/number_options.h"
#include "signal_option_ranges.h"
#include "vemoadm/vemo_adm.h"

namespace admtool {

// A command that wants other defaults sets them in `options` before this call, as the help
// captures the values found now. The function also takes the app's parse_complete_callback, which
// holds a single function: setting another one on the same app would drop the checks below.
void AddTestSignalOptions(CLI::App &app, TestSignalOptions &options)
{
    const std::string group = "Test signal";
    app.add_option("--shape", options.shape.shape,
                   "Burst shape: click (default; one sample clearly above all others, so gain and resampling move "
                   "the detected peak by at most one frame), tone (windowed sine) or chirp (windowed sweep); a "
                   "tone's or chirp's cycles are almost equally high, so its detected peak can jump by a cycle")
        ->transform(NameChoice(ShapeNames()))
        ->default_str(NameOf(ShapeNames(), options.shape.shape))
        ->group(group);
    app.add_option("--bursts", options.schedule.bursts, "Number of bursts")
        ->check(CLI::Range(1, 1'000'000))
        ->capture_default_str()
        ->group(group);
    app.add_option("--period", options.schedule.period_ms, "Interval between burst onsets in ms")
        ->type_name("MS")
        ->check(FiniteRange(vemo_signal::kPeriodRangeMs.lowest, vemo_signal::kPeriodRangeMs.highest))
        ->capture_default_str()
        ->group(group);
    // Read as int64_t so that the range check sees the number as typed; after it, the cast to
    // uint32_t cannot lose anything.
    app.add_option_function<int64_t>(
           "--pattern",
           [&options](int64_t seed) { options.schedule.pattern_seed = static_cast<uint32_t>(seed); },
           "Draw each interval from a seeded sequence, PERIOD-SPREAD to PERIOD+SPREAD whole ms, so bursts are told "
           "apart by their spacing (default: fixed period)")
        ->type_name("SEED")
        ->check(CLI::Range(int64_t{0}, int64_t{UINT32_MAX}))
        ->group(group);
    app.add_option("--spread", options.schedule.spread_ms, "Half-width of the --pattern intervals in ms")
        ->type_name("MS")
        ->check(FiniteRange(vemo_signal::kSpreadRangeMs.lowest, vemo_signal::kSpreadRangeMs.highest))
        ->capture_default_str()
        ->group(group);
    app.add_option("--level", options.shape.level_dbfs, "Peak level in dBFS")
        ->type_name("DBFS")
        ->check(FiniteRange(vemo_signal::kLevelRangeDbfs.lowest, vemo_signal::kLevelRangeDbfs.highest))
        ->capture_default_str()
        ->group(group);
    // The default depends on the shape, so the help gives it in words and BurstLengthMs() supplies
    // the length in use.
    app.add_option("--length", options.shape.length_ms,
                   fmt::format("Burst length in ms, leaving at least {} ms of quiet before the next burst (default: "
                               "click 2, tone and chirp 50)",
                               ADM_REPORT_DELAY_MS))
        ->type_name("MS")
        ->check(FiniteRange(vemo_signal::kLengthRangeMs.lowest, vemo_signal::kLengthRangeMs.highest))
        ->group(group);
    // The range is a fixed one; the limit of half the rate cannot be tested here, as the rate is
    // not among these options.
    app.add_option("--frequency", options.shape.tone_hz, "Tone frequency in Hz, below half the rate")
        ->type_name("HZ")
        ->check(FiniteRange(vemo_signal::kToneRangeHz.lowest, vemo_signal::kToneRangeHz.highest))
        ->capture_default_str()
        ->group(group);
    // --pattern's intervals reach down to PERIOD - SPREAD, which must still be an interval.
    app.parse_complete_callback([&options] {
        const vemo_signal::ScheduleOptions &schedule = options.schedule;
        // With a pattern this is the period less the spread: 1000 ms and 300 ms give 700 ms.
        const double shortest_ms = vemo_signal::ShortestIntervalMs(schedule);
        // Tested only with a pattern, since a fixed period has already passed its own range check.
        if (schedule.pattern_seed && shortest_ms < vemo_signal::kShortestIntervalMs) {
            throw CLI::ValidationError(
                "--spread", fmt::format("with --period {} the shortest --pattern interval would be {} ms; it must be "
                                        "at least {} ms",
                                        schedule.period_ms, shortest_ms, vemo_signal::kShortestIntervalMs));
        }
        // The library reports a burst after this much quiet; a burst that leaves less runs into the next.
        const double length_ms = vemo_signal::BurstLengthMs(options.shape);
        // An interval of 700 ms and a burst of 50 ms leave 650 ms. Exactly ADM_REPORT_DELAY_MS is
        // still accepted.
        const double quiet_ms = shortest_ms - length_ms;
        if (quiet_ms < ADM_REPORT_DELAY_MS) {
            // A burst longer than the interval makes the difference negative, which the message
            // words as "no quiet".
            const std::string left = quiet_ms > 0.0 ? fmt::format("{} ms of quiet", quiet_ms) : std::string("no quiet");
            throw CLI::ValidationError(
                "--length", fmt::format("a burst of {} ms leaves {} before the next (the shortest interval is {} ms); "
                                        "the library needs {} ms of quiet to report a burst",
                                        length_ms, left, shortest_ms, ADM_REPORT_DELAY_MS));
        }
    });
}

} // namespace admtool
