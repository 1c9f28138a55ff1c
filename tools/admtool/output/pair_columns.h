// The columns of a stage pair in every rendering of an `analyze` report:
// the table's titles, the CSV header and the JSON keys are the same names,
// in the same order, from this one list.
#ifndef ADMTOOL_OUTPUT_PAIR_COLUMNS_H
#define ADMTOOL_OUTPUT_PAIR_COLUMNS_H

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/pair_analysis.h"
#include "output/text_table.h"

namespace admtool {

struct PairColumn {
    const char *name;
    Align align;
    // The value as text, nullopt where there is none (a pair without
    // delays, a drift that cannot be fitted).
    std::optional<std::string> (*text)(const PairResult &pair);
    // The value in JSON, null where there is none.
    nlohmann::ordered_json (*json)(const PairResult &pair);
};

const std::vector<PairColumn> &PairColumns();

} // namespace admtool

#endif
