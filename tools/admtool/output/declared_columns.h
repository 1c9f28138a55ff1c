// The columns `analyze` adds where it read vemoadm-pw-tap's lines: beside
// each pair's measured delay the latency the PipeWire graph declares, and
// a table of the tapped stages.
#ifndef ADMTOOL_OUTPUT_DECLARED_COLUMNS_H
#define ADMTOOL_OUTPUT_DECLARED_COLUMNS_H

#include "analysis/analysis_report.h"
#include "output/columns.h"

namespace admtool {

// declared_ms, declared_diff_ms (median minus declared) and declared_check
// ("ok", or "DIFFERS" beyond kDeclaredToleranceMs).
const Columns<PairResult> &DeclaredPairColumns();
const Columns<TapRecordLine> &TapStageColumns();

} // namespace admtool

#endif
