#include "sim/offline_scan.h"

#include <algorithm>

#include "vemoadm/audio_delay_measurement.h"
#include "log/detection_line.h"
#include "log/time_of_day.h"
#include "virtual_clock.h"
#include "log_capture.h"
#include "property.h"

namespace admtool {
namespace {

constexpr int kErrorLevel = 6;

// The clock tells the buffer's index: buffer k is dated k ms after the
// epoch, so its time of day names it within a day.
int64_t BufferClockNs(size_t buffer) { return static_cast<int64_t>(buffer % static_cast<size_t>(kDayMs)) * 1'000'000; }

int16_t FramePeak(const std::vector<uint8_t> &bytes, const vemo_signal::SampleFormat &format, int channels, int32_t frame)
{
    int16_t peak = INT16_MIN;
    const size_t at = static_cast<size_t>(frame) * channels * format.bytes;
    for (int c = 0; c < channels; ++c) {
        peak = std::max(peak, format.to_s16(bytes.data() + at + static_cast<size_t>(c) * format.bytes));
    }
    return peak;
}

} // namespace

size_t BufferOfReport(size_t current_buffer, int32_t time_of_day_ms)
{
    const auto day = static_cast<size_t>(kDayMs);
    const auto reported = static_cast<size_t>(((time_of_day_ms - kReportOffsetMs) % kDayMs + kDayMs) % kDayMs);
    // The report comes at or after the peak's buffer, within a day of it.
    return current_buffer - (current_buffer % day + day - reported) % day;
}

ScanResult ScanFile(SoundFileReader &reader, int buffer_frames, std::optional<int> zero_threshold)
{
    if (zero_threshold) {
        property_set("audio.latencymeas.zerothreshold", std::to_string(*zero_threshold).c_str());
    }
    const vemo_signal::SampleFormat &format = reader.Format();
    const ADMAudioConfig config{static_cast<uint64_t>(reader.Channels()), static_cast<uint64_t>(reader.RateHz()),
                                format.code};
    const size_t buffer_bytes = static_cast<size_t>(buffer_frames) * reader.Channels() * format.bytes;
    std::vector<uint8_t> silence(buffer_bytes);
    for (size_t at = 0; at < silence.size(); at += format.bytes) {
        format.encode(0.0, silence.data() + at);
    }
    // Enough silence after the last frame for the library to report a burst there.
    const int64_t report_delay_frames = int64_t{reader.RateHz()} * ADM_REPORT_DELAY_MS / 1000;
    const size_t flush_needed = static_cast<size_t>(report_delay_frames / buffer_frames) + 2;

    ScanResult result;
    AdmAudioDelayMeasurement::AudioDelayMeasurement detector("handle=0:scan");
    virtual_host::LogCapture capture;
    virtual_host::VirtualClock clock;
    std::vector<uint8_t> bytes;
    int16_t pending_peak = 0;  // of a peak captured by an earlier buffer, not yet reported
    for (size_t k = 0;; ++k) {
        const size_t frames = result.flush_buffers == 0 ? reader.Read(bytes, static_cast<size_t>(buffer_frames)) : 0;
        if (frames == 0) {
            if (result.flush_buffers == flush_needed) {
                break;
            }
            ++result.flush_buffers;
            bytes = silence;
        } else {
            ++result.buffers;
            result.frames += static_cast<int64_t>(frames);
            // Hosts keep one buffer size; a short last buffer is padded with silence.
            bytes.insert(bytes.end(), silence.begin() + static_cast<std::ptrdiff_t>(bytes.size()), silence.end());
        }
        clock.SetNs(BufferClockNs(k));
        detector.CheckMockedPcmData(config, bytes.data(), bytes.size());
        for (const auto &record : capture.Take()) {
            DetectionLine line;
            if (record.level == kErrorLevel) {
                result.library_errors.push_back(record.message);
                continue;
            }
            if (ParseDetectionLine(record.message, line) != LineKind::kDetection) {
                continue;
            }
            ScannedBurst burst;
            burst.buffer = BufferOfReport(k, line.time_of_day_ms);
            burst.frame_in_buffer = detector.GetDetector().peakInfo.peakFrame;  // kept by the report
            burst.file_frame = static_cast<int64_t>(burst.buffer) * buffer_frames + burst.frame_in_buffer;
            // The report re-arms the peak, so its value is read from before the call,
            // or from this buffer when this buffer held it.
            burst.peak = burst.buffer == k ? FramePeak(bytes, format, reader.Channels(), burst.frame_in_buffer)
                                           : pending_peak;
            burst.reported = std::string(line.time);
            result.bursts.push_back(std::move(burst));
        }
        if (detector.GetDetector().peakInfo.detected) {
            pending_peak = detector.GetDetector().peakInfo.peak;
        }
    }
    return result;
}

} // namespace admtool
