#include "cli/analyze_follow.h"

#include <time.h>

#include <limits>

#include <fmt/format.h>

#include "analysis/live_delays.h"
#include "cli/print_results.h"
#include "log/followed_input.h"
#include "log/line_splitter.h"
#include "output/live_output.h"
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
    LivePrinter(const std::vector<StageTag> &references, bool json) : delays_(references), json_(json) {}

    Status Print(const std::vector<CompletedBurst> &completed)
    {
        std::string text;
        for (const auto &burst : completed) {
            for (const auto &delay : delays_.Of(burst)) {
                if (!json_ && !header_printed_) {
                    text += LiveTableHeader();
                    header_printed_ = true;
                }
                text += json_ ? LiveJsonLine(delay) : LiveTableRow(delay);
            }
        }
        return text.empty() ? Status(Done{}) : PrintResults(text);
    }

    // The report stands apart from the table's rows.
    Status EndRows() { return header_printed_ ? PrintResults("\n") : Status(Done{}); }

    std::vector<StageTag> References() const { return delays_.References(); }
    void Forget(int32_t handle) { delays_.Forget(handle); }

private:
    LiveDelays delays_;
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

} // namespace

Result<Outcome> FollowLog(const AnalyzeOptions &options)
{
    auto input = FollowedInput::Open(options.inputs.empty() ? "-" : options.inputs.front());
    if (!input) {
        return input.error();
    }
    FollowedInput &log = **input;
    // SIGINT, SIGTERM and SIGHUP (the terminal closed) end the run with its
    // report; once it ends they act as they do on any program, so a second
    // one ends the report at once.
    TerminationWatch stop(TerminationWatch::Kind::kEndsTheRun);
    LogAnalysis analysis(
        GroupingOptions{options.request.period_ms, true, kFollowKeptBursts, kFollowKeptStreams, kFollowKeptStages});
    analysis.BeginInput(log.Name());
    LineSplitter splitter;
    LivePrinter printer(options.request.references, options.json);
    LogClock clock;
    std::vector<char> buffer(kReadBytes);
    const auto read_line = [&analysis](std::string_view line) { analysis.ReadLine(line); };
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
        splitter.Feed(buffer.data(), got, read_line);
        const auto now_ms = clock.Now(analysis.Grouper().LatestMs());
        if (Status printed = printer.Print(analysis.Grouper().TakeCompleted(now_ms)); !printed) {
            return printed.error();
        }
        for (const int32_t handle : analysis.Grouper().TakeDroppedHandles()) {
            printer.Forget(handle);
        }
    }
    stop.Release();
    splitter.Finish(read_line);
    analysis.CountCutLines(splitter.CutLines());
    analysis.Finish();
    if (Status printed = printer.Print(analysis.Grouper().TakeCompleted(std::numeric_limits<double>::infinity()));
        !printed) {
        return printed.error();
    }
    if (Status ended = printer.EndRows(); !ended) {
        return ended.error();
    }
    // The report measures what the lines did, from the same references.
    AnalysisRequest request = options.request;
    request.references = KeptReferences(printer.References(), analysis.Grouper());
    const Result<AnalysisReport> report = ReportOf(analysis, request);
    if (!report) {
        return report.error();
    }
    return FinishAnalysis(*report, options, true);
}

} // namespace admtool
