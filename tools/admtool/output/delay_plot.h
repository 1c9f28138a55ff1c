// Draws each stage pair's delay per burst over time with gnuplot: each
// burst's delay held until the next as a step, every budget as a line.
#ifndef ADMTOOL_OUTPUT_DELAY_PLOT_H
#define ADMTOOL_OUTPUT_DELAY_PLOT_H

#include <string>

#include "analysis/analysis_report.h"
#include "result.h"

namespace admtool {

// Writes `path`, an SVG or PNG picked by its extension (.svg, .png, in either case);
// gnuplot must be on PATH.
Status WriteDelayPlot(const AnalysisReport &report, const std::string &path);

// gnuplot's script for it, drawing onto standard output.
std::string DelayPlotScript(const AnalysisReport &report, bool svg);

// True when `path` ends in an extension WriteDelayPlot can write.
bool IsPlotPath(const std::string &path);

} // namespace admtool

#endif
