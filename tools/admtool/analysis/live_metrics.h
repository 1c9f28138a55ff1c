// A live run's metrics: each stage pair's delays and missing bursts since
// the run began, counted as bursts complete, so that they only ever grow,
// as a scraper expects of counters, however many bursts the report keeps.
#ifndef ADMTOOL_ANALYSIS_LIVE_METRICS_H
#define ADMTOOL_ANALYSIS_LIVE_METRICS_H

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/burst_grouper.h"
#include "analysis/live_delays.h"
#include "analysis/pair_metrics.h"

namespace admtool {

class LiveMetrics {
public:
    // One burst handed on, with the delays the live lines print for it.
    void Add(const CompletedBurst &completed, const std::vector<LiveDelay> &delays);

    // Every pair with a delay so far, by io handle and tags; `missing`
    // counts the stream's bursts that lacked either stage, those before
    // the pair's first delay included. No drift: that needs the report.
    std::vector<PairMetrics> Pairs() const;

private:
    std::map<int32_t, uint64_t> bursts_;  // handed on, by io handle
    std::map<std::tuple<int32_t, std::string, std::string>, PairMetrics> pairs_;
};

} // namespace admtool

#endif
