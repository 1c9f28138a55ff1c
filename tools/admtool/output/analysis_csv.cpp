#include <fmt/format.h>

#include "output/analysis_output.h"
#include "output/number_text.h"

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
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

} // namespace

std::string AnalysisCsv(const AnalysisReport &report)
{
    std::string out = "from,to,count,missing,mean_ms,median_ms,p95_ms,min_ms,max_ms,stdev_ms,drift_ppm,steps\n";
    for (const auto &pair : report.pairs) {
        const DelayStats &s = pair.stats;
        out += CsvField(pair.from.Text()) + "," + CsvField(pair.to.Text()) + "," + std::to_string(s.count) + "," +
               std::to_string(pair.missing);
        if (s.count == 0) {
            out += ",,,,,,,,0\n";  // no detection: no numbers
            continue;
        }
        out += fmt::format(",{},{},{},{},{},{},{},{}\n", MsText(s.mean_ms), MsText(s.median_ms), MsText(s.p95_ms),
                           MsText(s.min_ms), MsText(s.max_ms), MsText(s.stdev_ms),
                           pair.trend.drift_ppm ? PpmText(*pair.trend.drift_ppm) : "", pair.trend.steps.size());
    }
    return out;
}

} // namespace admtool
