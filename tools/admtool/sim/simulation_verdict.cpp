/*
 * Compares measured with expected delays for each stage pair and combines the results into one
 * verdict. The verdict points into `run`, which must outlive it.
 */
#include "sim/simulation_verdict.h"

#include <cmath>

namespace admtool {

SimulationVerdict JudgeRun(const MatchedRun &run, double tolerance_ms)
{
    SimulationVerdict verdict;
    verdict.ok = run.unmatched == 0 && run.library_errors.empty();
    for (const auto &pair : run.pairs) {
        PairVerdict v;
        v.pair = &pair;
        v.measured = SummariseDelays(pair.measured_ms);
        v.missing = pair.bursts - pair.measured_ms.size();
        double resampling_sum_ms = 0.0;
        for (size_t i = 0; i < pair.measured_ms.size(); ++i) {
            // Expected 12.3 ms, 0.1 ms late and 12 ms configured leave 0.2 ms for resampling.
            resampling_sum_ms += pair.expected_ms[i] - pair.late_ms[i] - pair.configured_ms;
            const double error_ms = pair.measured_ms[i] - pair.expected_ms[i];
            // Magnitudes are compared but the sign is kept: 0.2 and -0.5 give -0.5.
            if (std::fabs(error_ms) > std::fabs(v.error_ms)) {
                v.error_ms = error_ms;
            }
        }
        // Without measurements the mean stays 0, avoiding a division by zero.
        if (!pair.measured_ms.empty()) {
            v.resampling_ms = resampling_sum_ms / static_cast<double>(pair.measured_ms.size());
        }
        v.within = v.missing == 0 && std::fabs(v.error_ms) <= tolerance_ms;
        verdict.ok = verdict.ok && v.within;
        verdict.pairs.push_back(v);
    }
    return verdict;
}

} // namespace admtool
