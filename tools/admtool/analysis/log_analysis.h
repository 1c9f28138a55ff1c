// Reads logs line by line into burst groups: the streaming half of `analyze`.
#ifndef ADMTOOL_ANALYSIS_LOG_ANALYSIS_H
#define ADMTOOL_ANALYSIS_LOG_ANALYSIS_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "analysis/burst_grouper.h"
#include "log/time_of_day.h"
#include "result.h"

namespace admtool {

struct InputCounts {
    uint64_t lines = 0;
    uint64_t detections = 0;
    uint64_t unparsed = 0;       // lines that mention a detection but do not parse
    std::string first_unparsed;  // "NAME:LINE: text" of the first of them
    uint64_t cut = 0;            // lines too long to keep whole, searched in their last kMaxLineBytes
    uint64_t enables = 0;        // the library's "enable AudioDelayMeasurement": measurement switched on
};

class LogAnalysis {
public:
    explicit LogAnalysis(const GroupingOptions &options) : grouper_(options) {}

    // Inputs are read in the order given, as one log.
    Status Read(std::FILE *file, const std::string &name);
    // For input that arrives a line at a time: names the input the next
    // lines come from (they are numbered from 1), then each line.
    void BeginInput(std::string name);
    void ReadLine(std::string_view line);
    void CountCutLines(uint64_t cut) { counts_.cut += cut; }
    void Finish() { grouper_.Finish(); }

    const InputCounts &Counts() const { return counts_; }
    const BurstGrouper &Grouper() const { return grouper_; }
    BurstGrouper &Grouper() { return grouper_; }

private:
    InputCounts counts_;
    DayUnwrapper day_;
    BurstGrouper grouper_;
    std::string input_;  // where the lines come from
    uint64_t input_line_ = 0;
};

} // namespace admtool

#endif
