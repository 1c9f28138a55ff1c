// Turns grouped bursts into per-burst delays of stage pairs and their summary.
#ifndef ADMTOOL_ANALYSIS_PAIR_ANALYSIS_H
#define ADMTOOL_ANALYSIS_PAIR_ANALYSIS_H

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/burst_grouper.h"
#include "analysis/delay_stats.h"
#include "analysis/delay_trend.h"
#include "log/stage_tag.h"

namespace admtool {

struct PairResult {
    StageTag from;
    StageTag to;
    size_t missing = 0;                   // bursts of the stream that lack `from` or `to`
    std::vector<double> times_ms;         // `from` instant of each burst with both, continuous time line
    std::vector<uint64_t> burst_numbers;  // 1-based, within the stream
    std::vector<double> delays_ms;        // `to` minus `from`, parallel to times_ms
    DelayStats stats;
    DelayTrend trend;
    bool from_reference = false;  // reference -> stage, rather than a pair asked for besides
    std::optional<double> declared_ms;  // what a PipeWire graph declares between the two (vemoadm-pw-tap's lines)
};

struct PairRequest {
    std::vector<StageTag> references;  // at most one per io handle
    std::vector<std::pair<StageTag, StageTag>> extra_pairs;  // reported besides reference -> stage
};

// Per stream, the pairs reference -> every other stage, the earliest stage
// first (by median delay), then any extra pair not among them. A stream's
// reference is the requested one, otherwise its earliest stage. An extra
// pair naming an unknown stage gets a result without delays. Time and
// memory grow with the detections, not with stages x bursts.
std::vector<PairResult> AnalysePairs(const std::vector<const StreamBursts *> &streams, const PairRequest &request);

} // namespace admtool

#endif
