// `admtool analyze` of 1M detection lines against the least a parser does:
// an awk pass that only splits each line at "Time=". Each iteration runs
// both programs on the same file, one after the other, so the ratio of the
// two is measured under the same load; and the analysis function alone,
// in-process, for profiling.
#include <exception>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "analysis/log_report.h"
#include "generated_log.h"
#include "output/analysis_output.h"
#include "timed_program.h"

namespace admtool_bench {
namespace {

void BM_AnalyzeAgainstAwk(benchmark::State &state)
{
    const std::string &log = MillionLineLog();
    double analyze_s = 0.0;
    double awk_s = 0.0;
    for (auto _ : state) {
        try {
            const double awk = RunSeconds({"awk", "-F", "Time=", "{ n += NF } END { print n }", log}, "", "mawk");
            const double analyze = RunSeconds({ADMTOOL_PATH, "analyze", log}, "", "vemoadm-tools");
            state.SetIterationTime(analyze);
            awk_s += awk;
            analyze_s += analyze;
        } catch (const std::exception &error) {
            state.SkipWithError(error.what());
            return;
        }
    }
    state.counters["awk_s"] = benchmark::Counter(awk_s, benchmark::Counter::kAvgIterations);
    state.counters["analyze_s"] = benchmark::Counter(analyze_s, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = analyze_s / awk_s;
}
BENCHMARK(BM_AnalyzeAgainstAwk)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AnalyseLogsInProcess(benchmark::State &state)
{
    const std::string &log = MillionLineLog();
    for (auto _ : state) {
        const auto report = admtool::AnalyseLogs({log}, {});
        benchmark::DoNotOptimize(admtool::AnalysisTable(*report));
    }
    state.counters["lines_per_s"] = benchmark::Counter(1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AnalyseLogsInProcess)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace admtool_bench
