// Draws each stage pair's delay per burst over time with gnuplot.
#ifndef ADMTOOL_OUTPUT_DELAY_PLOT_H
#define ADMTOOL_OUTPUT_DELAY_PLOT_H

#include <string>
#include <vector>

#include "analysis/pair_analysis.h"

namespace admtool {

// Writes `path`, an SVG or PNG picked by its extension (.svg, .png). On
// failure returns false and says why in `error`; gnuplot must be on PATH.
bool WriteDelayPlot(const std::vector<PairResult> &pairs, const std::string &path, std::string &error);

// True when `path` ends in an extension WriteDelayPlot can write.
bool IsPlotPath(const std::string &path);

} // namespace admtool

#endif
