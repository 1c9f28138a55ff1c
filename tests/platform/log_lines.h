// The log sink's lines read back: split, and matched against the line shape.
#ifndef VEMO_TESTS_LOG_LINES_H
#define VEMO_TESTS_LOG_LINES_H

#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace vemo_test {

// date time.ms PID TID level-letter Ddomain/tag: message
extern const std::regex kLogLineShape;

struct ParsedLogLine {
    std::string time;
    std::string pid;
    std::string tid;
    std::string level;
    std::string domain;  // six hex digits
    std::string tag;
    std::string message;
};

std::vector<std::string> SplitLines(const std::string &text);
std::optional<ParsedLogLine> ParseLogLine(const std::string &line);

} // namespace vemo_test

#endif
