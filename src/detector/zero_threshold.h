#ifndef VEMO_ADM_ZERO_THRESHOLD_H
#define VEMO_ADM_ZERO_THRESHOLD_H

#include <cstdint>

namespace AdmAudioDelayMeasurement {

// Half-width of the near-silence band from the parameter's text: a decimal
// integer after optional white space and sign, read up to the first
// non-digit. Anything below 2 (no digits included) gives 1; anything above
// the 16-bit range gives 32767, so a large setting never turns the band
// negative and every frame into signal.
int16_t ZeroThresholdFromText(const char *text);

} // namespace AdmAudioDelayMeasurement

#endif // VEMO_ADM_ZERO_THRESHOLD_H
