// Each stream's stages as a chain, drawn by Graphviz: every stage labelled
// with its median (and p95) delay behind the stream's reference stage,
// every arrow with the difference between the stages it joins.
#ifndef ADMTOOL_OUTPUT_STAGE_DIAGRAM_H
#define ADMTOOL_OUTPUT_STAGE_DIAGRAM_H

#include <cstddef>
#include <string>

#include "analysis/analysis_report.h"
#include "result.h"

namespace admtool {

// What is drawn at most: dot takes seconds for thousands of stages and
// minutes for tens of thousands. The streams first in the report, and the
// earliest stages of each, are drawn; the diagram says how many are not.
constexpr size_t kDiagramStreams = 20;
constexpr size_t kDiagramStages = 50;

// The diagram in Graphviz's DOT language.
std::string StageDiagramDot(const AnalysisReport &report);

// What the diagram leaves out, in words ("drew 20 of 25 io handles;
// handle 1: 50 of 80 stages"); empty when it draws everything.
std::string DiagramLeftOut(const AnalysisReport &report);

// .svg and .png (in either case) through Graphviz's dot (on PATH), any other name as DOT text.
Status WriteStageDiagram(const AnalysisReport &report, const std::string &path);

} // namespace admtool

#endif
