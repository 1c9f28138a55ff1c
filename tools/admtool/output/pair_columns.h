// The columns of `analyze`'s reports: stage pairs, streams and budgets,
// each one list for the table, the CSV and the JSON.
#ifndef ADMTOOL_OUTPUT_PAIR_COLUMNS_H
#define ADMTOOL_OUTPUT_PAIR_COLUMNS_H

#include "analysis/analysis_report.h"
#include "output/columns.h"

namespace admtool {

const Columns<PairResult> &PairColumns();
const Columns<StreamSummary> &StreamColumns();
const Columns<BudgetResult> &BudgetColumns();

// The tag a budget's stage is shown by: the log's, or as the budget names it.
std::string BudgetFromText(const BudgetResult &result);
std::string BudgetToText(const BudgetResult &result);

} // namespace admtool

#endif
