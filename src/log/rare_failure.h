// Failures the library contains rather than reports to its caller, counted
// over the whole process, one count a kind, and logged at their 1st, 2nd,
// 4th, 8th ... occurrence: each kind is seen, yet one that recurs on every
// call costs a log line now and then, not one a call.
#ifndef VEMO_ADM_RARE_FAILURE_H
#define VEMO_ADM_RARE_FAILURE_H

#include <cstdint>

namespace AdmAudioDelayMeasurement {

enum class RareFailure : uint8_t {
    Contained,   // something thrown inside an entry point
    Conversion,  // the platform refused to convert a buffer
};

// Counts one failure of `kind`; its number when it is one to log, else 0.
// One atomic read-modify-write; no lock, no allocation.
uint32_t CountRareFailure(RareFailure kind) noexcept;

} // namespace AdmAudioDelayMeasurement

#endif // VEMO_ADM_RARE_FAILURE_H
