/*
 * Renders the pairs of a report as CSV, with header and rows walking the same column list so that
 * the fields line up.
 */
#include "output/analysis_output.h"
#include "output/pair_columns.h"

namespace admtool {
namespace {

// RFC 4180: a field holding a comma, quote or line break is quoted.
std::string CsvField(const std::string &text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        // A quote inside the field is doubled: a"b becomes "a""b".
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

} // namespace

std::string AnalysisCsv(const AnalysisReport &report)
{
    std::string out;
    for (const auto &column : PairColumns()) {
        out += (out.empty() ? "" : ",") + std::string(column.name);
    }
    out += "\n";
    for (const auto &pair : report.pairs) {
        std::string line;
        for (const auto &column : PairColumns()) {
            const std::string field = column.text(pair).value_or("");  // no detection: no numbers
            // The first column is recognised by its address, which needs PairColumns() to return
            // the same container on every call.
            line += (&column == &PairColumns().front() ? "" : ",") + CsvField(field);
        }
        out += line + "\n";
    }
    return out;
}

} // namespace admtool
