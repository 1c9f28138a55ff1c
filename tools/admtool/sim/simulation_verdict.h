// Sums a simulated run up per stage pair and judges it against the tolerance.
#ifndef ADMTOOL_SIM_SIMULATION_VERDICT_H
#define ADMTOOL_SIM_SIMULATION_VERDICT_H

#include <string>
#include <vector>

#include "analysis/delay_stats.h"
#include "sim/delay_matching.h"

namespace admtool {

struct PairVerdict {
    const SimulatedPair *pair = nullptr;
    DelayStats measured;         // of the measured delays
    double resampling_ms = 0.0;  // what resampling did to the peak: mean of expected - lateness - configured
    double error_ms = 0.0;       // measured - expected of the burst farthest off, signed
    size_t missing = 0;          // bursts sent but not reported at both stages
    bool within = false;         // every burst reported and within the tolerance
};

struct SimulationVerdict {
    std::vector<PairVerdict> pairs;
    bool ok = false;  // every pair within, no stray line, no library error
};

SimulationVerdict JudgeRun(const MatchedRun &run, double tolerance_ms);

} // namespace admtool

#endif
