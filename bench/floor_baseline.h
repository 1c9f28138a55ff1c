// The least any analysis of a host buffer must cost: copy its bytes out of
// the host's memory once and find each frame's highest and lowest sample in
// one pass. Steady-state figures are stated as multiples of it.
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

private:
    const HostBuffer &buffer_;
    PlacedBytes copy_;
};

} // namespace vemo_bench

#endif
