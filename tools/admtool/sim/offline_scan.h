// Feeds a file through one detector object, as the host would feed one
// stage, and reports where it found each burst's peak. Uses the exported
// class directly, so unlike ADMDetect's first call per stage the first
// buffer is analysed too.
#ifndef ADMTOOL_SIM_OFFLINE_SCAN_H
#define ADMTOOL_SIM_OFFLINE_SCAN_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio/sound_file_reader.h"

namespace admtool {

struct ScannedBurst {
    size_t buffer = 0;             // index of the buffer that held the peak
    int32_t frame_in_buffer = 0;   // the library's peakFrame
    int64_t file_frame = 0;
    int16_t peak = 0;              // the highest 16-bit sample of that frame
    // The line's Time=, "HH:MM:SS.mmm+X.XX": the scan dates buffer k at k ms
    // past 08:00:00.000, so the time names the buffer and +X.XX the peak's
    // offset in it, in ms.
    std::string reported;
};

struct ScanResult {
    std::vector<ScannedBurst> bursts;
    size_t buffers = 0;        // read from the file
    int64_t frames = 0;        // read from the file
    size_t flush_buffers = 0;  // of silence after it, so that a last burst is reported too
    std::vector<std::string> library_errors;
};

// Without `zero_threshold` the system parameter stays as it is.
ScanResult ScanFile(SoundFileReader &reader, int buffer_frames, std::optional<int> zero_threshold);

// The buffer whose time of day a detection reported while buffer
// `current_buffer` was analysed: the latest one at or before it with that
// time, as the time of day wraps every day's worth of buffers.
size_t BufferOfReport(size_t current_buffer, int32_t time_of_day_ms);

} // namespace admtool

#endif
