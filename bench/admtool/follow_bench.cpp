// `admtool analyze --follow` of a log in which every burst comes on a new
// io handle, against itself at a quarter of the handles and against plain
// `analyze` of the same log: each iteration runs the three programs one
// after the other, so the ratios are measured under the same load. A
// follow that is linear in the handles gives about 4 and at most about 1.
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "generated_log.h"
#include "timed_program.h"

namespace admtool_bench {
namespace {

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BM_FollowNewHandlePerBurst(benchmark::State &state)
{
    const auto handles = static_cast<size_t>(state.range(0));
    const std::string &small_log = NewHandlePerBurstLog(handles / 4);
    const std::string &log = NewHandlePerBurstLog(handles);
    const std::string small_input = ReadFile(small_log);
    const std::string input = ReadFile(log);
    double small_follow_s = 0.0;
    double follow_s = 0.0;
    double analyze_s = 0.0;
    for (auto _ : state) {
        try {
            const double small_follow = RunSeconds({ADMTOOL_PATH, "analyze", "--follow", "--json"}, small_input, "vemoadm-tools");
            const double follow = RunSeconds({ADMTOOL_PATH, "analyze", "--follow", "--json"}, input, "vemoadm-tools");
            const double analyze = RunSeconds({ADMTOOL_PATH, "analyze", "--json", log}, "", "vemoadm-tools");
            state.SetIterationTime(follow);
            small_follow_s += small_follow;
            follow_s += follow;
            analyze_s += analyze;
        } catch (const std::exception &error) {
            state.SkipWithError(error.what());
            return;
        }
    }
    state.counters["follow_s"] = benchmark::Counter(follow_s, benchmark::Counter::kAvgIterations);
    state.counters["quarter_follow_s"] = benchmark::Counter(small_follow_s, benchmark::Counter::kAvgIterations);
    state.counters["analyze_s"] = benchmark::Counter(analyze_s, benchmark::Counter::kAvgIterations);
    state.counters["x4_handles_ratio"] = follow_s / small_follow_s;
    state.counters["over_analyze_ratio"] = follow_s / analyze_s;
}
BENCHMARK(BM_FollowNewHandlePerBurst)->Arg(80'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace admtool_bench
