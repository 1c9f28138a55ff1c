// One host buffer through the detector: checks, set-up, conversion, detection.
#include <cstdint>

#include "vemoadm/audio_delay_measurement.h"
#include "audio_format_convert.h"
#include "detector/sample_format.h"
#include "log/adm_log.h"

namespace AdmAudioDelayMeasurement {
namespace {

bool AcceptableBuffer(const ADMAudioConfig &cfg, const void *data, uint64_t size)
{
    return cfg.format != kFormatInvalid && cfg.channels != 0 && size != 0 && size <= kMaxBufferBytes &&
           data != nullptr && cfg.sampleRate != 0;
}

} // namespace

void AudioDelayMeasurement::CheckMockedPcmData(const ADMAudioConfig &cfg, const void *data, uint64_t size)
{
    if (!AcceptableBuffer(cfg, data, size)) {
        AdmLog(AdmMessage::InvalidParameters, "CheckMockedPcmData");
        return;
    }
    if (SetAgent(cfg, size) == -1) {
        AdmLog(AdmMessage::SetAgentFail, "CheckMockedPcmData");
        return;
    }
    // A failed conversion leaves the previous buffer's samples behind: scanning
    // them would date an old burst anew.
    if (memcpy_by_audio_format(cache.data(), static_cast<uint32_t>(cache.size() * sizeof(int16_t)), kFormatPcm16,
                               data, cfg.format, sampleCount) < 0) {
        return;
    }
    if (DetectPeakSignal(detector, cache.data(), frameCount)) {
        OutputDetectResult(detector.peakInfo);
    }
}

} // namespace AdmAudioDelayMeasurement
