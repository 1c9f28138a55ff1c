/*
 * Turns captured log messages back into tag and time, and the time text into milliseconds. Text of
 * another form yields an empty optional, which DetectionLines drops while it keeps the log's
 * order.
 */
#include "detection_line.h"

#include <cstdio>

namespace vemo_test {

std::optional<DetectionLine> ParseDetectionLine(const std::string &message)
{
    static const std::string kHead = "CheckAudioData: find latency measurement signal in ";
    static const std::string kTime = ", Time=";
    if (message.compare(0, kHead.size(), kHead) != 0) {
        return std::nullopt;
    }
    // The last match splits the message, so a tag that itself contains ", Time=" stays whole.
    const size_t timeAt = message.rfind(kTime);
    if (timeAt == std::string::npos || timeAt < kHead.size()) {
        return std::nullopt;
    }
    return DetectionLine{message.substr(kHead.size(), timeAt - kHead.size()), message.substr(timeAt + kTime.size())};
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
    // %n is stored only once everything before it has matched and does not count towards the 5;
    // comparing it with the length rejects trailing text. "00:00:01.250+2.5" gives 1252.5.
    if (std::sscanf(time.c_str(), "%2u:%2u:%2u.%3u+%lf%n", &hours, &minutes, &seconds, &millis, &offsetMs,
                    &consumed) != 5 ||
        static_cast<size_t>(consumed) != time.size()) {
        return std::nullopt;
    }
    return ((hours * 60.0 + minutes) * 60.0 + seconds) * 1000.0 + millis + offsetMs;
}

} // namespace vemo_test
