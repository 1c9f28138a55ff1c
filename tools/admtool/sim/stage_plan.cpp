/*
 * Resolves the described streams into stage plans with concrete values and rejects chains that
 * cannot be simulated. Stages are planned in chain order because each one takes its rate, summed
 * gain and list of rates from the stage planned before it. The first check that fails ends the
 * planning with a usage error, and no partial plans are returned.
 */
#include "sim/stage_plan.h"

#include <samplerate.h>

#include <fmt/format.h>

namespace admtool {
namespace {

constexpr double kLongestDelayMs = 600'000.0;  // ten minutes
// libsamplerate's own bound on a conversion (src_is_valid_ratio).
constexpr int kMostResamplingRatio = 256;

} // namespace

Result<std::vector<std::vector<StagePlan>>> PlanStages(const std::vector<StreamDescription> &streams,
                                                      const StageDefaults &defaults)
{
    std::vector<std::vector<StagePlan>> plans;
    for (const auto &stream : streams) {
        std::vector<StagePlan> chain;
        for (const auto &stage : stream.stages) {
            StagePlan plan;
            plan.handle = stream.handle;
            plan.name = stage.name;
            // A stage keeps the rate of the one before unless it resamples.
            plan.rate_hz = stage.rate_hz.value_or(chain.empty() ? defaults.rate_hz : chain.back().rate_hz);
            plan.channels = stream.channels.value_or(defaults.channels);
            plan.format = stage.format != nullptr ? stage.format : defaults.format;
            plan.buffer_frames = stage.buffer_frames.value_or(defaults.buffer_frames);
            // Frames are counted at this stage's own rate, so rate_hz has to be settled first: 441
            // frames at 44100 Hz are 10 ms.
            plan.delay_ms = stage.delay.in_frames ? stage.delay.value * 1000.0 / plan.rate_hz : stage.delay.value;
            plan.gain_db = (chain.empty() ? 0.0 : chain.back().gain_db) + stage.gain_db;
            // The list grows only when the rate changes: stages at 48000, 48000 and 44100 Hz leave
            // the last one with {48000, 44100}, hence a single conversion.
            plan.rates_hz = chain.empty() ? std::vector<int>{plan.rate_hz} : chain.back().rates_hz;
            if (plan.rates_hz.back() != plan.rate_hz) {
                const int from_hz = plan.rates_hz.back();
                // The same test ResampledSegments makes on its first Next(), made here so that a
                // bad rate is reported before the run. The limit applies to each conversion, not
                // to the chain as a whole.
                if (src_is_valid_ratio(static_cast<double>(plan.rate_hz) / from_hz) == 0) {
                    return UsageError(fmt::format("{}: cannot resample {} Hz to {} Hz: libsamplerate converts "
                                                  "between rates at most {} times apart",
                                                  plan.Tag(), from_hz, plan.rate_hz, kMostResamplingRatio));
                }
                plan.rates_hz.push_back(plan.rate_hz);
            }
            // Every frame of the delay is simulated, so it is bounded like --period.
            if (!(plan.delay_ms <= kLongestDelayMs)) {
                // The negated comparison also brings a NaN delay here, which a plain > would let
                // through.
                return UsageError(fmt::format("{}: delay {:.3f} ms is longer than the {:.0f} ms a stage may lag the first",
                                              plan.Tag(), plan.delay_ms, kLongestDelayMs));
            }
            // Equal delays pass. Comparing in ms keeps the test valid between stages of different
            // rates.
            if (!chain.empty() && plan.delay_ms < chain.back().delay_ms) {
                return UsageError(fmt::format("{}: delay {:.3f} ms is less than the {:.3f} ms of '{}' before it; "
                                              "delays are counted from the first stage and cannot decrease along a chain",
                                              plan.Tag(), plan.delay_ms, chain.back().delay_ms, chain.back().name));
            }
            chain.push_back(std::move(plan));
        }
        plans.push_back(std::move(chain));
    }
    return plans;
}

} // namespace admtool
