/*
 * Turns log text into counts and burst groups. Each line is numbered, counted and parsed, and a
 * detection goes to the grouper with its offset added and its day unwrapped. The counts, day and
 * grouper carry over between inputs, so several files form one log.
 */
#include "analysis/log_analysis.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include "log/detection_line.h"
#include "log/line_reader.h"

namespace admtool {

void LogAnalysis::BeginInput(std::string name)
{
    input_ = std::move(name);
    input_line_ = 0;
}

void LogAnalysis::ReadLine(std::string_view line)
{
    ++input_line_;
    ++counts_.lines;
    DetectionLine detection;
    switch (ParseDetectionLine(line, detection)) {
    case LineKind::kDetection:
        ++counts_.detections;
        grouper_.Add(detection.handle, detection.stage, day_.Unwrap(detection.time_of_day_ms + detection.offset_ms));
        break;
    case LineKind::kMalformed:
        // The old count is tested, so only the first such line is kept as text.
        if (counts_.unparsed++ == 0) {
            counts_.first_unparsed = input_ + ":" + std::to_string(input_line_) + ": " + std::string(line);
        }
        break;
    case LineKind::kUnrelated:
        counts_.enables += IsEnableLine(line) ? 1 : 0;
        break;
    }
}

Status LogAnalysis::Read(std::FILE *file, const std::string &name)
{
    BeginInput(name);
    // Cleared so that a stale value cannot end up in the message below.
    errno = 0;
    if (!ForEachLine(file, [this](std::string_view line) { ReadLine(line); }, kMaxLineBytes, &counts_.cut)) {
        return InputError("cannot read " + name + ": " + std::generic_category().message(errno));
    }
    return Done{};
}

} // namespace admtool
