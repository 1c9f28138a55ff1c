// The signal as one stage sees it, frame after frame: the test signal at
// the source rate, through each resampling step of the chain up to the
// stage, times the chain's gain. Each stage computes its own copy, so that
// the stages of a stream can be fed in any interleaving.
#ifndef ADMTOOL_SIM_STAGE_SIGNAL_H
#define ADMTOOL_SIM_STAGE_SIGNAL_H

#include "result.h"
#include "test_signal.h"
#include "sim/signal_segments.h"
#include "sim/stage_plan.h"

namespace admtool {

class StageSignal {
public:
    // `source` must be at plan.rates_hz.front() and outlive this object.
    StageSignal(const StagePlan &plan, const vemo_signal::TestSignal &source);

    // The next `frames` frames (mono, full scale 1); false when all are silent.
    Result<bool> Pull(float *out, size_t frames);

private:
    SegmentReader reader_;
    float gain_;
};

} // namespace admtool

#endif
