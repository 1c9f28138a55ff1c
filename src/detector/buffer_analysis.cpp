// One host buffer through the detector: checks, set-up, conversion, detection.
#include <algorithm>
#include <cstdint>

#include "vemoadm/audio_delay_measurement.h"
#include "audio_format_convert.h"
#include "detector/accepted_formats.h"
#include "detector/wall_clock.h"
#include "log/adm_log.h"
#include "log/rare_failure.h"

namespace AdmAudioDelayMeasurement {
namespace {

bool AcceptableStream(const ADMAudioConfig &cfg, const void *data)
{
    return cfg.format != kFormatInvalid && cfg.channels != 0 && data != nullptr && cfg.sampleRate != 0;
}

bool AcceptableBuffer(const ADMAudioConfig &cfg, const void *data, uint64_t size)
{
    return AcceptableStream(cfg, data) && size != 0 && size <= kMaxBufferBytes;
}

// Bytes of one frame of a known format, or 0 when a frame would not fit in
// one analysed step.
uint64_t FrameBytes(const ADMAudioConfig &cfg, uint32_t sampleBytes)
{
    return cfg.channels > kMaxBufferBytes / sampleBytes ? 0 : cfg.channels * sampleBytes;
}

// Kept off the analysis path: no platform's conversion refuses what set-up
// accepted, unless it is broken.
[[gnu::cold, gnu::noinline]] void NoteConversionFailure()
{
    if (const uint32_t nth = CountRareFailure(RareFailure::Conversion)) {
        AdmLog(AdmDiagMessage::ConversionFailed, "CheckMockedPcmData", nth);
    }
}

// Whole frames only, and few enough that every peak frame counted from the
// buffer's start fits the detector's 32-bit frame index.
bool WholeFrames(uint64_t size, uint64_t frameBytes)
{
    return frameBytes != 0 && size % frameBytes == 0 && size / frameBytes <= static_cast<uint64_t>(INT32_MAX);
}

} // namespace

void AudioDelayMeasurement::AnalyseBuffer(const ADMAudioConfig &cfg, const void *data, uint64_t size)
{
    if (!AcceptableBuffer(cfg, data, size)) {
        AdmLog(AdmMessage::InvalidParameters, "CheckMockedPcmData");
        return;
    }
    (void)AnalyseStep(cfg, data, size, nullptr, 0);
}

void AudioDelayMeasurement::AnalyseAnyLength(const ADMAudioConfig &cfg, const void *data, uint64_t size)
{
    if (!AcceptableStream(cfg, data) || size == 0) {
        AdmLog(AdmMessage::InvalidParameters, "CheckMockedPcmData");
        return;
    }
    const uint32_t sampleBytes = BytesPerSample(cfg.format);
    if (sampleBytes == 0) {
        AdmLog(AdmMessage::SetAgentFail, "CheckMockedPcmData");
        return;
    }
    const uint64_t frameBytes = FrameBytes(cfg, sampleBytes);
    if (!WholeFrames(size, frameBytes)) {
        AdmLog(AdmMessage::InvalidParameters, "CheckMockedPcmData");
        return;
    }
    const uint64_t stepBytes = kMaxBufferBytes / frameBytes * frameBytes;
    // One reading dates every step: they are one buffer to the host.
    const log_time now = ReadWallClock();
    const auto *bytes = static_cast<const uint8_t *>(data);
    for (uint64_t done = 0; done < size; done += stepBytes) {
        const auto firstFrame = static_cast<uint32_t>(done / frameBytes);
        if (!AnalyseStep(cfg, bytes + done, std::min(stepBytes, size - done), &now, firstFrame)) {
            return;
        }
    }
}

bool AudioDelayMeasurement::AnalyseStep(const ADMAudioConfig &cfg, const void *data, uint64_t bytes,
                                        const log_time *now, uint32_t firstFrame)
{
    if (Configure(cfg, bytes) == -1) {
        AdmLog(AdmMessage::SetAgentFail, "CheckMockedPcmData");
        return false;
    }
    // A failed conversion leaves the previous buffer's samples behind: scanning
    // them would date an old burst anew.
    if (memcpy_by_audio_format(cache.data(), static_cast<uint32_t>(cache.size() * sizeof(int16_t)), kFormatPcm16,
                               data, cfg.format, sampleCount) < 0) {
        NoteConversionFailure();
        return false;
    }
    const bool due = now == nullptr ? DetectPeakSignal(detector, cache.data(), frameCount)
                                    : DetectPeakAt(detector, cache.data(), frameCount, *now, firstFrame);
    if (due) {
        OutputDetectResult(detector.peakInfo);
    }
    return true;
}

} // namespace AdmAudioDelayMeasurement
