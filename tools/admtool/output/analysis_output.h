// The three renderings of an `analyze` report. The JSON and CSV layouts are
// documented in tools/admtool/README.md and keep their names across versions.
#ifndef ADMTOOL_OUTPUT_ANALYSIS_OUTPUT_H
#define ADMTOOL_OUTPUT_ANALYSIS_OUTPUT_H

#include <string>

#include "analysis/analysis_report.h"
#include "output/json_text.h"

namespace admtool {

std::string AnalysisTable(const AnalysisReport &report);
std::string AnalysisCsv(const AnalysisReport &report);
std::string AnalysisJson(const AnalysisReport &report);
// The JSON document itself, for a live run's last line.
Json AnalysisJsonObject(const AnalysisReport &report);

} // namespace admtool

#endif
