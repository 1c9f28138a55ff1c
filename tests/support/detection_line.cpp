/*
 * Picks the detection lines out of captured log messages, splits each into tag and time, and turns
 * such a time into milliseconds. Messages of another form are skipped, so ordinary log output may
 * surround the lines.
 */
#include "detection_line.h"

#include <cstdio>

#include "report_conventions.h"

namespace vemo_test {

std::optional<DetectionLine> ParseDetectionLine(const std::string &message)
{
    using AdmAudioDelayMeasurement::kDetectionMarker;
    using AdmAudioDelayMeasurement::kDetectionPrefix;
    using AdmAudioDelayMeasurement::kDetectionTime;
    const size_t headBytes = kDetectionPrefix.size() + kDetectionMarker.size();
    if (message.compare(0, kDetectionPrefix.size(), kDetectionPrefix) != 0 ||
        message.compare(kDetectionPrefix.size(), kDetectionMarker.size(), kDetectionMarker) != 0) {
        return std::nullopt;
    }
    // A stage name could hold anything, so the last ", Time=" ends the tag.
    const size_t timeAt = message.rfind(kDetectionTime);
    // A separator found inside the head would make the unsigned length below wrap around.
    if (timeAt == std::string::npos || timeAt < headBytes) {
        return std::nullopt;
    }
    return DetectionLine{message.substr(headBytes, timeAt - headBytes), message.substr(timeAt + kDetectionTime.size())};
}

std::vector<DetectionLine> DetectionLines(const std::vector<std::string> &messages)
{
    std::vector<DetectionLine> lines;
    for (const auto &message : messages) {
        if (auto line = ParseDetectionLine(message)) {
            lines.push_back(*line);
        }
    }
    return lines;
}

std::optional<double> DetectionTimeMs(const std::string &time)
{
    unsigned hours = 0;
    unsigned minutes = 0;
    unsigned seconds = 0;
    unsigned millis = 0;
    double offsetMs = 0;
    int consumed = 0;
    // %n stores how many characters were read and does not count towards the 5 conversions;
    // comparing it with the size rejects text that goes on after the offset.
    if (std::sscanf(time.c_str(), "%2u:%2u:%2u.%3u+%lf%n", &hours, &minutes, &seconds, &millis, &offsetMs,
                    &consumed) != 5 ||
        static_cast<size_t>(consumed) != time.size()) {
        return std::nullopt;
    }
    // "01:00:00.000+2.08" gives 3600 s * 1000 + 0 + 2.08 = 3600002.08.
    return ((hours * 60.0 + minutes) * 60.0 + seconds) * 1000.0 + millis + offsetMs;
}

} // namespace vemo_test
