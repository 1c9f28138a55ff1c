// Pairs the detection lines `simulate` captured with the bursts it sent,
// and measures each stage pair against what was configured.
//
// Each line is put on the burst whose ideal peak instant at that stage is
// nearest (the simulator knows them; nothing is inferred). Per burst:
//   measured = reported instant at `to` - reported instant at `from`
//   expected = ideal instant at `to` - ideal instant at `from`
//            = configured delay + what resampling did to the peak's position
//              (+ in real time, how much later the host handed the buffer
//              holding the peak to `to` than to `from`)
// A reported instant carries the library's truncation of the buffer time to
// the ms, so measured - expected lies within (-1, 1) ms plus the 0.005 ms
// rounding of each offset.
#ifndef ADMTOOL_SIM_DELAY_MATCHING_H
#define ADMTOOL_SIM_DELAY_MATCHING_H

#include <optional>
#include <string>
#include <vector>

#include "log_capture.h"
#include "sim/pipeline_runner.h"

namespace admtool {

struct SimulatedPair {
    std::string from;  // tags
    std::string to;
    double configured_ms = 0.0;
    size_t bursts = 0;               // sent
    std::vector<size_t> burst_numbers;  // 1-based, bursts seen at both stages
    std::vector<double> measured_ms;    // parallel to burst_numbers
    std::vector<double> expected_ms;
    std::vector<double> late_ms;        // of that, the host's lateness at `to` minus at `from`
};

struct MatchedRun {
    std::vector<SimulatedPair> pairs;  // per stream: first stage -> each later stage
    size_t detections = 0;
    size_t unmatched = 0;              // lines on no burst, or a burst's second line at one stage
    std::vector<std::string> library_errors;  // error-level messages the library logged
    // Real-time pacing: how late buffers were handed over, over all stages.
    std::optional<double> late_p95_ms;
    std::optional<double> late_max_ms;
};

MatchedRun MatchDetections(const std::vector<StreamFeeds> &streams, const std::vector<virtual_host::LogRecord> &records,
                           double period_ms);

} // namespace admtool

#endif
