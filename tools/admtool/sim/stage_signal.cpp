#include "sim/stage_signal.h"

#include <cmath>

namespace admtool {

StageSignal::StageSignal(const StagePlan &plan, const TestSignal &source)
    : source_(source), gain_(static_cast<float>(std::pow(10.0, plan.gain_db / 20.0)))
{
    for (size_t i = 1; i < plan.rates_hz.size(); ++i) {
        std::function<void(float *, size_t)> upstream;
        if (i == 1) {
            upstream = [this](float *out, size_t frames) { PullSource(out, frames); };
        } else {
            Resampler *before = steps_.back().get();
            upstream = [before](float *out, size_t frames) { before->Pull(out, frames); };
        }
        steps_.push_back(std::make_unique<Resampler>(plan.rates_hz[i - 1], plan.rates_hz[i], std::move(upstream)));
    }
}

void StageSignal::PullSource(float *out, size_t frames)
{
    scratch_.resize(frames);
    source_.Render(source_frame_, scratch_.data(), frames);
    source_frame_ += static_cast<int64_t>(frames);
    for (size_t i = 0; i < frames; ++i) {
        out[i] = static_cast<float>(scratch_[i]);
    }
}

void StageSignal::Pull(float *out, size_t frames)
{
    if (steps_.empty()) {
        PullSource(out, frames);
    } else {
        steps_.back()->Pull(out, frames);
    }
    for (size_t i = 0; i < frames; ++i) {
        out[i] *= gain_;
    }
}

} // namespace admtool
