// The least any analysis of a host buffer must cost: copy its bytes out of
// the host's memory once and find its highest and lowest samples in one
// pass. Steady-state figures are stated as multiples of it, in two forms:
// the per-frame floor finds each frame's extremes, the flat floor the whole
// buffer's in one vectorised pass that ignores frame boundaries (the
// plainest floor there is).
#ifndef VEMO_BENCH_FLOOR_BASELINE_H
#define VEMO_BENCH_FLOOR_BASELINE_H

#include <cstdint>

#include "host_buffer.h"
#include "placed_bytes.h"

namespace vemo_bench {

class FloorBaseline {
public:
    explicit FloorBaseline(const HostBuffer &buffer);

    // One buffer's worth: memcpy of its bytes, then the extremes of every
    // frame of its 16-bit samples (formats other than 16-bit leave their
    // conversion out of the floor).
    void Run();
    // The same copy, then the extremes of all its 16-bit samples at once.
    void RunFlat();

private:
    const HostBuffer &buffer_;
    PlacedBytes copy_;
};

} // namespace vemo_bench

#endif
