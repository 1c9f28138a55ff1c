// Burst detection over 16-bit frames, and the time-of-day text of a peak.
#include <cstdint>

#include "vemoadm/audio_delay_measurement.h"
#include "bounded_print.h"
#include "detector/frame_scan.h"
#include "detector/wall_clock.h"
#include "report_conventions.h"

namespace AdmAudioDelayMeasurement {
namespace {

constexpr size_t kTimeTextBytes = 32;

// The count only has to keep comparing greater once past the report delay,
// so it stops at INT32_MAX instead of overflowing.
int32_t SaturatingAdd(int32_t count, uint64_t frames)
{
    const uint64_t sum = static_cast<uint64_t>(count) + frames;
    return sum > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(sum);
}

} // namespace

bool AudioDelayMeasurement::NearZero(int16_t sample) const
{
    return sample >= -static_cast<int32_t>(detector.zeroThreshold) && sample <= detector.zeroThreshold;
}

// Every steady call runs these. They hold no array: only the clock's reading
// has its address taken, so the stack protector would guard nothing here
// and cost the audio thread its check on every buffer.
__attribute__((no_stack_protector)) bool AudioDelayMeasurement::DetectPeakSignal(Detector &det,
                                                                                 const int16_t *samples,
                                                                                 uint32_t frames)
{
    // One reading dates every frame of the buffer.
    return DetectPeakAt(det, samples, frames, ReadWallClock(), 0);
}

__attribute__((no_stack_protector)) bool AudioDelayMeasurement::DetectPeakAt(Detector &det, const int16_t *samples,
                                                                             uint32_t frames, log_time now,
                                                                             uint32_t firstFrame)
{
    const FrameScan scan = frames == 0 ? FrameScan{}
                                       : ScanFrames(samples, frames, config.channels, detector.zeroThreshold);
    DetectPeakInfo &info = det.peakInfo;
    if (!scan.hasSignal) {
        det.framesAfterPeak = SaturatingAdd(det.framesAfterPeak, frames);
        return det.framesAfterPeak > det.reportDelayFrames && info.detected;
    }
    if (info.peak < scan.peak) {
        info.peak = scan.peak;
        // Callers keep firstFrame + frames within INT32_MAX.
        info.peakFrame = static_cast<int32_t>(firstFrame + scan.peakFrame);
        info.time = TimeOfDayText(now);
    }
    info.detected = true;
    // Counted from this buffer's own peak frame, even when it did not replace the capture.
    det.framesAfterPeak = SaturatingAdd(0, static_cast<uint64_t>(frames) - (scan.peakFrame + 1ULL));
    return det.framesAfterPeak > det.reportDelayFrames;
}

std::string AudioDelayMeasurement::TimeOfDayText(const log_time &time)
{
    const uint32_t hours = (time.tv_sec / 3600 + kReportUtcOffsetHours) % 24;
    const uint32_t minutes = (time.tv_sec / 60) % 60;
    const uint32_t seconds = time.tv_sec % 60;
    const uint32_t millis = time.tv_nsec / 1000000;
    char text[kTimeTextBytes] = {};
    if (snprintf_s(text, sizeof(text), sizeof(text), "%02u:%02u:%02u.%03u", hours, minutes, seconds, millis) < 0) {
        return "Invalid Timestamp";
    }
    return text;
}

} // namespace AdmAudioDelayMeasurement
