// The delays of each burst as a live run hands it on: reference -> every
// other stage the burst holds, earliest first.
#ifndef ADMTOOL_ANALYSIS_LIVE_DELAYS_H
#define ADMTOOL_ANALYSIS_LIVE_DELAYS_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "analysis/burst_grouper.h"
#include "log/stage_tag.h"

namespace admtool {

struct LiveDelay {
    uint64_t burst = 0;  // 1-based within its stream
    double at_ms = 0.0;  // at `from`, on the continuous time line
    StageTag from;
    StageTag to;
    double delay_ms = 0.0;
};

// A stream's reference is the one asked for, otherwise the earliest stage
// of its first burst seen at two stages; it stays for the rest of the run,
// so that every line of a pair measures the same thing.
class LiveDelays {
public:
    explicit LiveDelays(const std::vector<StageTag> &references);

    std::vector<LiveDelay> Of(const CompletedBurst &completed);
    // The reference of each stream so far, for the summary.
    std::vector<StageTag> References() const;
    // A stream that was dropped: the reference it learnt goes too (one asked for stays).
    void Forget(int32_t handle);

private:
    std::map<int32_t, std::string> references_;  // by io handle
    std::set<int32_t> asked_;                    // the handles whose reference was asked for
};

} // namespace admtool

#endif
