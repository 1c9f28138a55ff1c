// The detection line: the library's one product.
#include <cstdint>

#include "vemoadm/audio_delay_measurement.h"
#include "bounded_print.h"
#include "log/adm_log.h"
#include "report_conventions.h"

namespace AdmAudioDelayMeasurement {
namespace {

constexpr size_t kReportTextBytes = 32;

// Offset of the peak inside its buffer, in single precision; the product is
// formed in 64 bits so a peak frame beyond about two million (only reachable
// through the class interface) cannot overflow.
float PeakOffsetMs(int32_t peakFrame, uint64_t sampleRate)
{
    const int64_t frameMillis = static_cast<int64_t>(peakFrame) * 1000;
    return static_cast<float>(frameMillis) / static_cast<float>(sampleRate);
}

} // namespace

void AudioDelayMeasurement::OutputDetectResult(DetectPeakInfo &info)
{
    char text[kReportTextBytes] = {};
    const double offsetMs = PeakOffsetMs(info.peakFrame, config.sampleRate);
    // A text that does not fit is an error, never a silently cut time.
    if (snprintf_s(text, sizeof(text), sizeof(text), "%s" VEMO_ADM_DETECTION_OFFSET_SIGN "%.2f", info.time.c_str(),
                   offsetMs) < 0) {
        AdmLog(AdmMessage::InvalidTimestamp, "OutputDetectResult");
        return;
    }
    AdmLog(AdmMessage::Detection, tag.c_str(), text);
    info.detected = false;
    info.peak = INT16_MIN;
}

} // namespace AdmAudioDelayMeasurement
