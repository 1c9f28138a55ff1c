// The detection line, read back from the log.
#ifndef VEMO_TESTS_DETECTION_LINE_H
#define VEMO_TESTS_DETECTION_LINE_H

#include <optional>
#include <string>
#include <vector>

namespace vemo_test {

// "CheckAudioData: find latency measurement signal in <tag>, Time=<time>"
struct DetectionLine {
    std::string tag;
    std::string time;  // "HH:MM:SS.mmm+<offset ms>"
};
std::optional<DetectionLine> ParseDetectionLine(const std::string &message);
std::vector<DetectionLine> DetectionLines(const std::vector<std::string> &messages);

// The time of a detection line in milliseconds of the day: time of day plus
// the offset. Empty when the text has another form.
std::optional<double> DetectionTimeMs(const std::string &time);

} // namespace vemo_test

#endif
