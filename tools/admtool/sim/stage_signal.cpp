/*
 * Builds a stage's signal by stacking one converter per rate change on the rendered bursts, then
 * applies the stage's accumulated gain to the samples pulled.
 */
#include "sim/stage_signal.h"

#include <cmath>
#include <memory>

namespace admtool {
namespace {

std::unique_ptr<SegmentSource> Chain(const StagePlan &plan, const vemo_signal::TestSignal &source)
{
    std::unique_ptr<SegmentSource> signal = std::make_unique<BurstSegments>(source);
    // Rates {48000, 44100, 16000} stack two converters, each owning the one before; a single rate
    // adds none.
    for (size_t i = 1; i < plan.rates_hz.size(); ++i) {
        signal = std::make_unique<ResampledSegments>(std::move(signal), plan.rates_hz[i - 1], plan.rates_hz[i]);
    }
    return signal;
}

} // namespace

StageSignal::StageSignal(const StagePlan &plan, const vemo_signal::TestSignal &source)
    : reader_(Chain(plan, source)), gain_(static_cast<float>(std::pow(10.0, plan.gain_db / 20.0)))
{
}

Result<bool> StageSignal::Pull(float *out, size_t frames)
{
    Result<bool> sound = reader_.Pull(out, frames);
    // Silent frames are already zeros, which gain cannot change.
    if (!sound || !*sound) {
        return sound;
    }
    for (size_t i = 0; i < frames; ++i) {
        out[i] *= gain_;
    }
    return true;
}

} // namespace admtool
