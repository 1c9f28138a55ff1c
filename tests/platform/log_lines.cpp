/*
 * Splits captured log text at newlines and matches a line against one shared pattern, whose seven
 * groups become the parsed fields in order.
 */
#include "log_lines.h"

#include <sstream>

namespace vemo_test {

const std::regex kLogLineShape(
    R"(^(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}) (\d+) (\d+) ([DIWEF?]) D([0-9A-F]{6})/([^:]*): (.*)$)");

std::vector<std::string> SplitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A last line without a newline still counts, and empty text gives no lines.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::optional<ParsedLogLine> ParseLogLine(const std::string &line)
{
    std::smatch m;
    if (!std::regex_match(line, m, kLogLineShape)) {
        return std::nullopt;
    }
    return ParsedLogLine{m[1], m[2], m[3], m[4], m[5], m[6], m[7]};
}

} // namespace vemo_test
