// The signal as one stage sees it, frame after frame: the test signal at
// the source rate, through each resampling step of the chain up to the
// stage, times the chain's gain. Each stage computes its own copy, so that
// the stages of a stream can be fed in any interleaving.
#ifndef ADMTOOL_SIM_STAGE_SIGNAL_H
#define ADMTOOL_SIM_STAGE_SIGNAL_H

#include <memory>
#include <vector>

#include "audio/test_signal.h"
#include "sim/resampler.h"
#include "sim/stage_plan.h"

namespace admtool {

class StageSignal {
public:
    // `source` must be at plan.rates_hz.front() and outlive this object.
    StageSignal(const StagePlan &plan, const TestSignal &source);

    // The next `frames` frames (mono, full scale 1).
    void Pull(float *out, size_t frames);

private:
    void PullSource(float *out, size_t frames);

    const TestSignal &source_;
    int64_t source_frame_ = 0;
    std::vector<double> scratch_;
    std::vector<std::unique_ptr<Resampler>> steps_;  // source side first
    float gain_;
};

} // namespace admtool

#endif
