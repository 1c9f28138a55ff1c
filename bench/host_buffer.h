// Host buffers as a stream would carry them, in any accepted format, and the
// (io handle, stage) pairs of a realistic host that they are fed to.
#ifndef VEMO_BENCH_HOST_BUFFER_H
#define VEMO_BENCH_HOST_BUFFER_H

#include <cstdint>
#include <string>
#include <vector>

#include "detector/accepted_formats.h"
#include "placed_bytes.h"
#include "vemoadm/vemo_adm.h"

namespace vemo_bench {

constexpr uint64_t kRateHz = 48000;
// Largest buffer ADMDetect accepts; longer ones go to ADMDetectAnyLength.
using AdmAudioDelayMeasurement::kMaxBufferBytes;

enum class Content {
    Quiet,  // noise inside the default silence band of +-1
    Burst,  // a tone burst in the middle of quiet frames
};

struct HostBuffer {
    ADMAudioConfig config;
    uint32_t frames;
    std::vector<int16_t> samples;  // the buffer's content as 16-bit samples
    PlacedBytes bytes;             // the same, encoded in config.format
};

HostBuffer MakeHostBuffer(int32_t format, uint32_t channels, uint32_t frames, Content content);

// A host hands a buffer longer than ADMDetect takes to ADMDetectAnyLength.
inline bool NeedsAnyLength(const HostBuffer &buffer) { return buffer.bytes.Size() > kMaxBufferBytes; }

struct Pair {
    int32_t ioHandle;
    std::string stage;
};

// The index-th of a host's pairs, four stages per io handle, with tags of
// realistic length such as "handle=1000:primary_output_mixer".
Pair RealisticPair(uint32_t index);

} // namespace vemo_bench

#endif
