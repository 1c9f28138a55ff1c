// Writes 16-bit samples in any of the host formats, the way a host's stream
// would carry them, so a test can feed the same signal in every format.
#ifndef VEMO_TESTS_SAMPLE_ENCODING_H
#define VEMO_TESTS_SAMPLE_ENCODING_H

#include <cstdint>
#include <vector>

namespace vemo_test {

// Each sample keeps its value exactly after conversion back to 16 bits;
// 8-bit formats keep only the top byte, so use multiples of 256 there.
std::vector<uint8_t> EncodeSamples(int32_t format, const std::vector<int16_t> &samples);

} // namespace vemo_test

#endif
