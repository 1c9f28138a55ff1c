// A live run's lines, one per stage pair of each burst as it completes: a
// table row, or one JSON object per line.
#ifndef ADMTOOL_OUTPUT_LIVE_OUTPUT_H
#define ADMTOOL_OUTPUT_LIVE_OUTPUT_H

#include <string>

#include "analysis/live_delays.h"
#include "output/columns.h"

namespace admtool {

const Columns<LiveDelay> &LiveDelayColumns();

// Rows are printed as they come, so their widths are fixed in advance.
std::string LiveTableHeader();
std::string LiveTableRow(const LiveDelay &delay);
std::string LiveJsonLine(const LiveDelay &delay);

} // namespace admtool

#endif
