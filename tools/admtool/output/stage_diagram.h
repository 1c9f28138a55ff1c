// Each stream's stages as a chain, drawn by Graphviz: every stage labelled
// with its median (and p95) delay behind the stream's reference stage,
// every arrow with the difference between the stages it joins.
#ifndef ADMTOOL_OUTPUT_STAGE_DIAGRAM_H
#define ADMTOOL_OUTPUT_STAGE_DIAGRAM_H

#include <string>

#include "analysis/analysis_report.h"
#include "result.h"

namespace admtool {

// The diagram in Graphviz's DOT language.
std::string StageDiagramDot(const AnalysisReport &report);

// .svg and .png through Graphviz's dot (on PATH), any other name as DOT text.
Status WriteStageDiagram(const AnalysisReport &report, const std::string &path);

} // namespace admtool

#endif
