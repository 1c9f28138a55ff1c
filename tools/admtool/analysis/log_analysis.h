// Reads logs line by line into burst groups: the streaming half of `analyze`.
#ifndef ADMTOOL_ANALYSIS_LOG_ANALYSIS_H
#define ADMTOOL_ANALYSIS_LOG_ANALYSIS_H

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "analysis/burst_grouper.h"
#include "log/time_of_day.h"

namespace admtool {

struct InputCounts {
    uint64_t lines = 0;
    uint64_t detections = 0;
    uint64_t unparsed = 0;  // lines that mention a detection but do not parse
    std::string first_unparsed;  // "NAME:LINE: text" of the first of them
    uint64_t cut = 0;            // lines too long to keep whole, searched in their last kMaxLineBytes
};

class LogAnalysis {
public:
    explicit LogAnalysis(std::optional<double> period_hint_ms) : grouper_(period_hint_ms) {}

    // Inputs are read in the order given, as one log. False on a read error.
    bool Read(std::FILE *file, const std::string &name);
    void Finish() { grouper_.Finish(); }

    const InputCounts &Counts() const { return counts_; }
    const BurstGrouper &Grouper() const { return grouper_; }

private:
    InputCounts counts_;
    DayUnwrapper day_;
    BurstGrouper grouper_;
};

} // namespace admtool

#endif
