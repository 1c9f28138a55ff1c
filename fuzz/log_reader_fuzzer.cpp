// Any bytes as a log, read as `admtool analyze` reads one: cut into lines in
// pieces of any size, grouped after the fact or live, reported and
// rendered. Whatever the bytes, the JSON report is valid JSON, the live
// run hands on no burst twice, and nothing the sanitizers see goes wrong.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "analysis/log_analysis.h"
#include "analysis/log_report.h"
#include "byte_reader.h"
#include "fuzz_check.h"
#include "log/line_splitter.h"
#include "output/analysis_output.h"
#include "output/stage_diagram.h"

namespace {

void CheckValidJson(const std::string &text)
{
    VEMO_FUZZ_CHECK(!nlohmann::json::parse(text, nullptr, false).is_discarded());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vemo_fuzz::ByteReader input(data, size);
    const uint8_t mode = input.U8();
    const bool live = (mode & 1) != 0;
    const size_t piece_bytes = 1 + input.U8();  // the reads a followed log arrives in
    admtool::AnalysisRequest request;
    if ((mode & 2) != 0) {
        request.period_ms = 100.0 + input.U16();
    }
    if ((mode & 4) != 0) {
        // A budget by stage names, resolved against whatever streams the log has.
        if (auto budget = admtool::ParseBudget(input.Bytes(input.U8())); budget) {
            request.budgets.push_back(*budget);
        }
    }
    const std::string log = input.Rest();

    // Live, few bursts and stages are kept, so that dropping them is reached; the
    // streams stay, as a dropped one's handle may come back numbered afresh.
    admtool::LogAnalysis analysis(admtool::GroupingOptions{request.period_ms, live, live ? size_t{64} : SIZE_MAX,
                                                           SIZE_MAX, live ? size_t{4} : SIZE_MAX});
    analysis.BeginInput("fuzz.log");
    admtool::LineSplitter splitter(1 + (mode >> 3) * 64);
    std::set<std::pair<const void *, uint64_t>> handed_on;
    const auto take = [&](std::optional<double> now_ms) {
        for (const auto &completed : analysis.Grouper().TakeCompleted(now_ms)) {
            VEMO_FUZZ_CHECK(handed_on.emplace(completed.stream, completed.number).second);
        }
    };
    const auto read_line = [&](std::string_view line) { analysis.ReadLine(line); };
    for (size_t at = 0; at < log.size(); at += piece_bytes) {
        splitter.Feed(log.data() + at, std::min(piece_bytes, log.size() - at), read_line);
        if (live) {
            take(std::nullopt);
        }
    }
    splitter.Finish(read_line);
    analysis.Finish();
    if (live) {
        take(std::numeric_limits<double>::infinity());
    }

    const auto report = admtool::ReportOf(analysis, request);
    if (!report) {
        return 0;
    }
    CheckValidJson(admtool::AnalysisJson(*report));
    (void)admtool::AnalysisTable(*report);
    (void)admtool::AnalysisCsv(*report);
    (void)admtool::StageDiagramDot(*report);
    return 0;
}
