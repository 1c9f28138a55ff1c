#include "analysis/log_analysis.h"

#include "log/detection_line.h"
#include "log/line_reader.h"

namespace admtool {

bool LogAnalysis::Read(std::FILE *file, const std::string &name)
{
    uint64_t line_number = 0;
    return ForEachLine(file, [&](std::string_view line) {
        ++line_number;
        ++counts_.lines;
        DetectionLine detection;
        switch (ParseDetectionLine(line, detection)) {
        case LineKind::kDetection:
            ++counts_.detections;
            grouper_.Add(detection.handle, detection.stage,
                         day_.Unwrap(detection.time_of_day_ms + detection.offset_ms));
            break;
        case LineKind::kMalformed:
            if (counts_.unparsed++ == 0) {
                counts_.first_unparsed = name + ":" + std::to_string(line_number) + ": " + std::string(line);
            }
            break;
        case LineKind::kUnrelated:
            break;
        }
    }, kMaxLineBytes, &counts_.cut);
}

} // namespace admtool
