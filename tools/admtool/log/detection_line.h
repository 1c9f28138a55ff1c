// Recognises the library's detection line inside any log line: whatever
// prefix a logger puts in front, the message itself reads
// "CheckAudioData: find latency measurement signal in handle=N:STAGE, Time=HH:MM:SS.mmm+X.XX".
#ifndef ADMTOOL_LOG_DETECTION_LINE_H
#define ADMTOOL_LOG_DETECTION_LINE_H

#include <cstdint>
#include <string_view>

namespace admtool {

struct DetectionLine {
    std::string_view tag;    // "handle=13:render", points into the parsed line
    std::string_view stage;  // "render", points into the parsed line
    std::string_view time;   // "09:05:03.007+6.67", as logged, points into the parsed line
    int32_t handle = 0;
    int32_t time_of_day_ms = 0;  // 0 .. 86'399'999, the time of the buffer that held the peak
    double offset_ms = 0.0;      // the peak's place inside that buffer
};

enum class LineKind {
    kDetection,  // `out` is filled
    kMalformed,  // mentions a detection but does not parse (cut, garbled, "Invalid Timestamp")
    kUnrelated,  // any other line
};

LineKind ParseDetectionLine(std::string_view line, DetectionLine &out);

// Whether the line's message is the library's "enable AudioDelayMeasurement",
// behind any prefix (trailing blanks and a CR allowed).
bool IsEnableLine(std::string_view line);

} // namespace admtool

#endif
