/* How far apart data written by different threads are kept, in C and C++:
 * 128 bytes, two 64-byte cache lines, since CPUs that fetch lines in
 * adjacent pairs would otherwise still have two threads' data share a
 * fetch. A thread that writes a line another thread reads or writes makes
 * both wait for it to move between their caches; the audio threads' data
 * (detectors, reader counts, probes) are kept this far from everyone
 * else's. */
#ifndef VEMO_ADM_CACHE_LINE_H
#define VEMO_ADM_CACHE_LINE_H

#define VEMO_ADM_CACHE_LINE_BYTES 128

#ifdef __cplusplus
#include <cstddef>

namespace AdmAudioDelayMeasurement {

constexpr std::size_t kCacheLineBytes = VEMO_ADM_CACHE_LINE_BYTES;

// `bytes` rounded up to whole such lines.
constexpr std::size_t WholeCacheLines(std::size_t bytes)
{
    return (bytes + kCacheLineBytes - 1) / kCacheLineBytes * kCacheLineBytes;
}

} // namespace AdmAudioDelayMeasurement
#endif

#endif /* VEMO_ADM_CACHE_LINE_H */
