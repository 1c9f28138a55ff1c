#include "cli/analyze_follow.h"

#include <signal.h>
#include <time.h>

#include <csignal>
#include <limits>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "analysis/live_delays.h"
#include "analysis/live_metrics.h"
#include "cli/print_results.h"
#include "log/followed_input.h"
#include "log/line_splitter.h"
#include "output/live_output.h"
#include "output/metric_families.h"
#include "output/metrics_endpoint.h"

namespace admtool {
namespace {

// How long one wait for input lasts: a burst is printed at most this much
// later than its completion, and a signal is seen within it.
constexpr int kWaitMs = 100;
constexpr size_t kReadBytes = size_t{64} * 1024;

volatile std::sig_atomic_t g_stop = 0;

void OnStop(int /*signal*/) { g_stop = 1; }

// SIGINT and SIGTERM end the run with its report. A second one ends it at
// once, as it would any program. No SA_RESTART, so a wait returns early.
class StopSignals {
public:
    StopSignals()
    {
        g_stop = 0;
        struct sigaction stop {};
        stop.sa_handler = OnStop;
        stop.sa_flags = SA_RESETHAND;
        sigemptyset(&stop.sa_mask);
        sigaction(SIGINT, &stop, &previous_int_);
        sigaction(SIGTERM, &stop, &previous_term_);
    }
    ~StopSignals()
    {
        sigaction(SIGINT, &previous_int_, nullptr);
        sigaction(SIGTERM, &previous_term_, nullptr);
    }
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

private:
    struct sigaction previous_int_ {};
    struct sigaction previous_term_ {};
};

double MonotonicMs()
{
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The log's own time now: its latest detection, moved on by the wall time
// since that detection was read, so that a quiet input still lets a
// period pass.
class LogClock {
public:
    std::optional<double> Now(std::optional<double> latest_ms)
    {
        const double wall_ms = MonotonicMs();
        if (latest_ms != latest_ms_) {
            latest_ms_ = latest_ms;
            read_at_ms_ = wall_ms;
        }
        return latest_ms_ ? std::optional<double>(*latest_ms_ + (wall_ms - read_at_ms_)) : std::nullopt;
    }

private:
    std::optional<double> latest_ms_;
    double read_at_ms_ = 0.0;
};

class LivePrinter {
public:
    explicit LivePrinter(bool json) : json_(json) {}

    Status Print(const std::vector<LiveDelay> &delays)
    {
        std::string text;
        for (const auto &delay : delays) {
            if (!json_ && !header_printed_) {
                text += LiveTableHeader();
                header_printed_ = true;
            }
            text += json_ ? LiveJsonLine(delay) : LiveTableRow(delay);
        }
        return text.empty() ? Status(Done{}) : PrintResults(text);
    }

    // The report stands apart from the table's rows.
    Status EndRows() { return header_printed_ ? PrintResults("\n") : Status(Done{}); }

private:
    bool json_;
    bool header_printed_ = false;
};

// What a live run has read, shared with the metrics endpoint's threads:
// the follow loop holds `mutex` while it reads and hands bursts on, and
// prints after letting go, so a scrape never waits on a blocked output.
struct FollowedState {
    explicit FollowedState(const AnalyzeOptions &options)
        : analysis(GroupingOptions{options.request.period_ms, true, kFollowKeptBursts}),
          delays(options.request.references)
    {
    }

    // The delays of the bursts completed by `now_ms`, counted for the metrics.
    std::vector<LiveDelay> TakeCompleted(std::optional<double> now_ms)
    {
        std::vector<LiveDelay> out;
        for (const auto &burst : analysis.Grouper().TakeCompleted(now_ms)) {
            std::vector<LiveDelay> of_burst = delays.Of(burst);
            metrics.Add(burst, of_burst);
            out.insert(out.end(), of_burst.begin(), of_burst.end());
        }
        return out;
    }

    // The report measures what the lines did, from the same references.
    Result<AnalysisReport> Report(const AnalysisRequest &asked) const
    {
        AnalysisRequest request = asked;
        request.references = delays.References();
        return ReportOf(analysis, request);
    }

    std::mutex mutex;
    LogAnalysis analysis;
    LiveDelays delays;
    LiveMetrics metrics;
};

Result<std::unique_ptr<MetricsEndpoint>> ServeMetrics(FollowedState &state, const AnalyzeOptions &options)
{
    auto endpoint = MetricsEndpoint::Start(*options.metrics_listen, [&state, &options] {
        const std::lock_guard<std::mutex> lock(state.mutex);
        // Drift and budgets come from the report, which cannot be made while
        // a --ref names a stage not seen yet.
        const Result<AnalysisReport> report = state.Report(options.request);
        const RunMetrics run =
            RunMetricsOf(state.metrics, report ? &*report : nullptr, options.request.budget_statistic);
        return MetricFamiliesOf(run, Counting::kRunning, options.metric_labels);
    });
    if (endpoint) {
        fmt::print(stderr, "analyze: serving metrics at http://{}/metrics\n", (*endpoint)->Address().Text());
    }
    return endpoint;
}

} // namespace

Result<Outcome> FollowLog(const AnalyzeOptions &options)
{
    auto input = FollowedInput::Open(options.inputs.empty() ? "-" : options.inputs.front());
    if (!input) {
        return input.error();
    }
    FollowedInput &log = **input;
    FollowedState state(options);
    // Stopped before the state it reads goes.
    std::unique_ptr<MetricsEndpoint> endpoint;
    if (options.metrics_listen) {
        auto started = ServeMetrics(state, options);
        if (!started) {
            return started.error();
        }
        endpoint = std::move(*started);
    }
    const StopSignals signals;
    state.analysis.BeginInput(log.Name());
    LineSplitter splitter;
    LivePrinter printer(options.json);
    LogClock clock;
    std::vector<char> buffer(kReadBytes);
    const auto read_line = [&state](std::string_view line) { state.analysis.ReadLine(line); };
    while (g_stop == 0) {
        size_t got = 0;
        const FollowedInput::Event event = log.Next(buffer, got, kWaitMs);
        if (const std::string note = log.TakeNote(); !note.empty()) {
            fmt::print(stderr, "analyze: {}: {}\n", log.Name(), note);
        }
        if (event == FollowedInput::Event::kEnd) {
            break;
        }
        std::vector<LiveDelay> delays;
        {
            const std::lock_guard<std::mutex> lock(state.mutex);
            splitter.Feed(buffer.data(), got, read_line);
            delays = state.TakeCompleted(clock.Now(state.analysis.Grouper().LatestMs()));
        }
        if (Status printed = printer.Print(delays); !printed) {
            return printed.error();
        }
    }
    std::vector<LiveDelay> delays;
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        splitter.Finish(read_line);
        state.analysis.CountCutLines(splitter.CutLines());
        state.analysis.Finish();
        delays = state.TakeCompleted(std::numeric_limits<double>::infinity());
    }
    if (Status printed = printer.Print(delays); !printed) {
        return printed.error();
    }
    if (Status ended = printer.EndRows(); !ended) {
        return ended.error();
    }
    const Result<AnalysisReport> report = [&state, &options] {
        const std::lock_guard<std::mutex> lock(state.mutex);
        return state.Report(options.request);
    }();
    if (!report) {
        return report.error();
    }
    return FinishAnalysis(*report, options, true);
}

} // namespace admtool
