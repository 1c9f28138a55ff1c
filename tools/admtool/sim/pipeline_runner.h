// Plays the host: switches measurement on, hands every stage's buffers to
// ADMDetect in the order and at the times the host would, then removes the
// detectors of every io handle.
#ifndef ADMTOOL_SIM_PIPELINE_RUNNER_H
#define ADMTOOL_SIM_PIPELINE_RUNNER_H

#include <memory>
#include <vector>

#include "name_table.h"
#include "result.h"
#include "log_capture.h"
#include "sim/stage_feed.h"

namespace admtool {

enum class Pacing {
    // The virtual clock is set to each buffer's time before its call: exact
    // and as fast as the machine goes. One thread feeds all streams.
    kVirtual,
    // Each buffer waits for its time on the real clock (absolute deadlines,
    // so lateness never accumulates); one thread per stream, as in a host,
    // at real-time priority for as many streams as half the CPUs.
    kRealTime,
};

const NameTable<Pacing> &PacingNames();  // "virtual", "real": admtool simulate --clock

using StreamFeeds = std::vector<std::unique_ptr<StageFeed>>;

// Progress goes to stderr when `progress` is set. The zero threshold is
// set by the caller through the system parameter. A buffer that cannot be
// cut stops every stream; the detectors are removed all the same.
Status RunPipeline(std::vector<StreamFeeds> &streams, Pacing pacing, bool progress,
                   const virtual_host::LogCapture &capture);

} // namespace admtool

#endif
