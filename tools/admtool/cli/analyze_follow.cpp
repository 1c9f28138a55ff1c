#include "cli/analyze_follow.h"

#include <time.h>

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
#include "output/termination_watch.h"

namespace admtool {
namespace {

// How long one wait for input lasts: a burst is printed at most this much
// later than its completion.
constexpr int kWaitMs = 100;
constexpr size_t kReadBytes = size_t{64} * 1024;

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

// The report's references: those of the streams and stages still kept. One
// asked for of a stream that was dropped is left out, as the report no longer
// holds the stream; one of a stream never seen stays, to be refused.
std::vector<StageTag> KeptReferences(const std::vector<StageTag> &references, const BurstGrouper &grouper)
{
    const auto streams = grouper.Streams();
    bool any_dropped = grouper.DroppedStreams() > 0;
    for (const auto *stream : streams) {
        any_dropped = any_dropped || stream->dropped_stages > 0;
    }
    std::vector<StageTag> kept;
    for (const auto &reference : references) {
        const StreamBursts *stream = FindStream(streams, reference.handle);
        if ((stream != nullptr && stream->FindStage(reference.stage)) || !any_dropped) {
            kept.push_back(reference);
        }
    }
    return kept;
}

// What a live run has read, shared with the metrics endpoint's threads:
// the follow loop holds `mutex` while it reads and hands bursts on, and
// prints after letting go, so a scrape never waits on a blocked output.
struct FollowedState {
    explicit FollowedState(const AnalyzeOptions &options)
        : analysis(GroupingOptions{options.request.period_ms, true, kFollowKeptBursts, kFollowKeptStreams,
                                   kFollowKeptStages}),
          delays(options.request.references)
    {
    }

    // The delays of the bursts completed by `now_ms`, counted for the
    // metrics; the streams the grouper dropped meanwhile are forgotten here
    // too, so that what is kept stays bounded.
    std::vector<LiveDelay> TakeCompleted(std::optional<double> now_ms)
    {
        std::vector<LiveDelay> out;
        for (const auto &burst : analysis.Grouper().TakeCompleted(now_ms)) {
            std::vector<LiveDelay> of_burst = delays.Of(burst);
            metrics.Add(burst, of_burst);
            out.insert(out.end(), of_burst.begin(), of_burst.end());
        }
        for (const int32_t handle : analysis.Grouper().TakeDroppedHandles()) {
            delays.Forget(handle);
            metrics.Forget(handle);
        }
        return out;
    }

    // The report measures what the lines did, from the same references.
    Result<AnalysisReport> Report(const AnalysisRequest &asked) const
    {
        AnalysisRequest request = asked;
        request.references = KeptReferences(delays.References(), analysis.Grouper());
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
    // SIGINT, SIGTERM and SIGHUP (the terminal closed) end the run with its
    // report; once it ends they act as they do on any program, so a second
    // one ends the report at once.
    TerminationWatch stop(TerminationWatch::Kind::kEndsTheRun);
    state.analysis.BeginInput(log.Name());
    LineSplitter splitter;
    LivePrinter printer(options.json);
    LogClock clock;
    std::vector<char> buffer(kReadBytes);
    const auto read_line = [&state](std::string_view line) { state.analysis.ReadLine(line); };
    while (stop.Signal() == 0) {
        size_t got = 0;
        const FollowedInput::Event event = log.Next(buffer, got, kWaitMs, stop.Fd());
        if (const std::string note = log.TakeNote(); !note.empty()) {
            fmt::print(stderr, "analyze: {}: {}\n", log.Name(), note);
        }
        if (event == FollowedInput::Event::kEnd) {
            break;
        }
        if (event == FollowedInput::Event::kRestart) {
            splitter.DropPartialLine();  // the old file's last line was never finished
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
    stop.Release();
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
