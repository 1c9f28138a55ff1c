/*
 * Assigns captured detection lines to the bursts that were sent and derives each stage pair's
 * measured and expected delays. MatchDetections sets up one StageMatches per stage, keyed by tag,
 * and passes it each detection line with that tag. Only after all records are placed does it
 * compare each stream's first stage with the later ones, burst by burst. Lateness is summarised
 * last, over all feeds.
 */
#include "sim/delay_matching.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "analysis/order_statistics.h"
#include "log/detection_line.h"
#include "log/time_of_day.h"

namespace admtool {
namespace {

constexpr int kErrorLevel = 6;

// Reported instants per burst of one stage. Instants are kept in ms from
// a whole millisecond near the first burst, which keeps doubles exact to
// far below the 0.01 ms the log resolves.
class StageMatches {
public:
    // Keeps a pointer to the feed, which must outlive this object. The report slots cover every
    // peak, found or not, so burst numbers mean the same here as in the feed.
    explicit StageMatches(const StageFeed &feed) : feed_(&feed), reported_ms_(feed.Peaks().size())
    {
        const auto &peaks = feed.Peaks();
        for (size_t b = 0; b < peaks.size(); ++b) {
            if (!peaks[b].found) {
                continue;
            }
            if (ideal_.empty()) {
                // The first found peak sets the base: an instant of 1'234'567'890 ns gives base
                // 1234 ms and an ideal instant of 0.56789 ms.
                base_ms_ = static_cast<int64_t>(peaks[b].instant_ns / 1'000'000);
            }
            // The base is subtracted in long double, before narrowing, so a large instant does not
            // cost the small remainder its digits.
            ideal_.emplace_back(static_cast<double>(peaks[b].instant_ns - static_cast<long double>(base_ms_) * 1e6L) / 1e6,
                                b);
        }
        base_time_of_day_ms_ = static_cast<double>(ReportedTimeOfDayMs(base_ms_));
        // The unwrapper sees the base before any report, so that Add can subtract the same base
        // from what it returns.
        unwrap_.Unwrap(base_time_of_day_ms_);
    }

    // `time_of_day_ms`: reported time of day plus offset. False when it fits no burst.
    bool Add(double time_of_day_ms, double window_ms)
    {
        const double instant_ms = unwrap_.Unwrap(time_of_day_ms) - base_time_of_day_ms_;
        const auto after = std::lower_bound(ideal_.begin(), ideal_.end(), std::make_pair(instant_ms, size_t{0}));
        // An index one past the last burst stands for "none yet".
        size_t best = reported_ms_.size();
        // Starting from the window makes it an exclusive limit: a report exactly that far away
        // fits no burst.
        double best_distance = window_ms;
        // The ideal instants are sorted, so the nearest is either the first one not before the
        // report or its predecessor. With no ideal instants the loop does not run.
        for (auto it = after == ideal_.begin() ? after : after - 1; it != ideal_.end() && it <= after; ++it) {
            if (std::fabs(instant_ms - it->first) < best_distance) {
                best = it->second;
                best_distance = std::fabs(instant_ms - it->first);
            }
        }
        // A burst keeps its first report; a later one is refused and counted as unmatched by the
        // caller.
        if (best == reported_ms_.size() || reported_ms_[best]) {
            return false;
        }
        reported_ms_[best] = instant_ms;
        return true;
    }

    const std::optional<double> &Reported(size_t burst) const { return reported_ms_[burst]; }
    double IdealMs(size_t burst) const
    {
        // Reads the feed's peaks because ideal_ skips bursts that were not found and so cannot be
        // indexed by burst.
        return static_cast<double>(feed_->Peaks()[burst].instant_ns - static_cast<long double>(base_ms_) * 1e6L) / 1e6;
    }
    int64_t BaseMs() const { return base_ms_; }
    const StagePlan &Plan() const { return feed_->Plan(); }

private:
    const StageFeed *feed_;
    std::vector<std::optional<double>> reported_ms_;
    std::vector<std::pair<double, size_t>> ideal_;  // instant, burst; in time order
    int64_t base_ms_ = 0;
    double base_time_of_day_ms_ = 0.0;
    DayUnwrapper unwrap_;
};

} // namespace

MatchedRun MatchDetections(const std::vector<StreamFeeds> &streams, const std::vector<virtual_host::LogRecord> &records,
                           double period_ms)
{
    MatchedRun run;
    std::map<std::string, StageMatches> stages;
    for (const auto &stream : streams) {
        for (const auto &feed : stream) {
            stages.emplace(feed->Plan().Tag(), StageMatches(*feed));
        }
    }
    for (const auto &record : records) {
        if (record.level == kErrorLevel) {
            run.library_errors.push_back(record.message);
            continue;
        }
        DetectionLine line;
        if (ParseDetectionLine(record.message, line) != LineKind::kDetection) {
            continue;  // enable and disable messages
        }
        ++run.detections;
        const auto it = stages.find(std::string(line.tag));
        // With a period of 1000 ms a line must lie less than 400 ms from a peak. Staying under
        // half a period keeps the windows of bursts one period apart from overlapping.
        if (it == stages.end() || !it->second.Add(line.time_of_day_ms + line.offset_ms, 0.4 * period_ms)) {
            ++run.unmatched;
        }
    }
    for (const auto &stream : streams) {
        // The lookups by tag succeed because every feed was entered above. Each stream needs at
        // least one feed for front().
        const StageMatches &from = stages.at(stream.front()->Plan().Tag());
        for (size_t s = 1; s < stream.size(); ++s) {
            const StageMatches &to = stages.at(stream[s]->Plan().Tag());
            SimulatedPair pair;
            pair.from = from.Plan().Tag();
            pair.to = to.Plan().Tag();
            pair.configured_ms = to.Plan().delay_ms - from.Plan().delay_ms;
            pair.bursts = stream.front()->Peaks().size();
            for (size_t b = 0; b < pair.bursts; ++b) {
                // A burst missing at either stage is left out of all four lists, which keeps them
                // parallel.
                if (from.Reported(b) && to.Reported(b)) {
                    // The two stages count from their own base millisecond.
                    const auto bases_ms = static_cast<double>(to.BaseMs() - from.BaseMs());
                    pair.burst_numbers.push_back(b + 1);
                    // With bases 1000 and 1020 ms and reports at 3.2 and 5.7 ms, the delay is 5.7
                    // - 3.2 + 20 = 22.5 ms.
                    pair.measured_ms.push_back(*to.Reported(b) - *from.Reported(b) + bases_ms);
                    // Positive when the later stage got its buffer with more delay than the first.
                    // The ideal instants do not contain this, so it is added to the expected
                    // delay.
                    const auto late_ms = static_cast<double>(stream[s]->PeakLatenessNs(b) -
                                                             stream.front()->PeakLatenessNs(b)) / 1e6;
                    pair.expected_ms.push_back(to.IdealMs(b) - from.IdealMs(b) + bases_ms + late_ms);
                    pair.late_ms.push_back(late_ms);
                }
            }
            run.pairs.push_back(std::move(pair));
        }
    }
    std::vector<double> late_ms;
    for (const auto &stream : streams) {
        for (const auto &feed : stream) {
            for (const int64_t ns : feed->LatenessNs()) {
                late_ms.push_back(static_cast<double>(ns) / 1e6);
            }
        }
    }
    // Without any lateness values both results stay unset, and max_element has no element to point
    // to.
    if (!late_ms.empty()) {
        run.late_p95_ms = Percentile(late_ms, 95.0);
        run.late_max_ms = *std::max_element(late_ms.begin(), late_ms.end());
    }
    return run;
}

} // namespace admtool
