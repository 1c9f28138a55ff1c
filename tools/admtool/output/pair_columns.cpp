#include "output/pair_columns.h"

#include "log/time_of_day.h"
#include "output/number_text.h"

namespace admtool {
namespace {

using json = nlohmann::ordered_json;

template <double DelayStats::*Field>
std::optional<std::string> MsField(const PairResult &pair)
{
    return pair.stats.count > 0 ? std::optional<std::string>(MsText(pair.stats.*Field)) : std::nullopt;
}

template <double DelayStats::*Field>
json MsJson(const PairResult &pair)
{
    return pair.stats.count > 0 ? json(Rounded(pair.stats.*Field, 3)) : json();
}

json FromText(const std::optional<std::string> &text) { return text ? json(*text) : json(); }

std::optional<std::string> From(const PairResult &pair) { return pair.from.Text(); }
std::optional<std::string> To(const PairResult &pair) { return pair.to.Text(); }
std::optional<std::string> Count(const PairResult &pair) { return std::to_string(pair.stats.count); }
std::optional<std::string> Missing(const PairResult &pair) { return std::to_string(pair.missing); }
std::optional<std::string> Drift(const PairResult &pair)
{
    return pair.trend.drift_ppm ? std::optional<std::string>(PpmText(*pair.trend.drift_ppm)) : std::nullopt;
}
std::optional<std::string> Steps(const PairResult &pair) { return std::to_string(pair.trend.steps.size()); }

json StepsJson(const PairResult &pair)
{
    json steps = json::array();
    for (const auto &step : pair.trend.steps) {
        steps.push_back({{"burst", pair.burst_numbers[step.index]},
                         {"at", FormatTimeOfDay(pair.times_ms[step.index])},
                         {"before_ms", Rounded(step.before_ms, 3)},
                         {"after_ms", Rounded(step.after_ms, 3)}});
    }
    return steps;
}

} // namespace

const std::vector<PairColumn> &PairColumns()
{
    static const std::vector<PairColumn> kColumns = {
        {"from", Align::kLeft, From, [](const PairResult &p) { return FromText(From(p)); }},
        {"to", Align::kLeft, To, [](const PairResult &p) { return FromText(To(p)); }},
        {"count", Align::kRight, Count, [](const PairResult &p) { return json(p.stats.count); }},
        {"missing", Align::kRight, Missing, [](const PairResult &p) { return json(p.missing); }},
        {"mean_ms", Align::kRight, MsField<&DelayStats::mean_ms>, MsJson<&DelayStats::mean_ms>},
        {"median_ms", Align::kRight, MsField<&DelayStats::median_ms>, MsJson<&DelayStats::median_ms>},
        {"p95_ms", Align::kRight, MsField<&DelayStats::p95_ms>, MsJson<&DelayStats::p95_ms>},
        {"min_ms", Align::kRight, MsField<&DelayStats::min_ms>, MsJson<&DelayStats::min_ms>},
        {"max_ms", Align::kRight, MsField<&DelayStats::max_ms>, MsJson<&DelayStats::max_ms>},
        {"stdev_ms", Align::kRight, MsField<&DelayStats::stdev_ms>, MsJson<&DelayStats::stdev_ms>},
        {"drift_ppm", Align::kRight, Drift,
         [](const PairResult &p) { return p.trend.drift_ppm ? json(Rounded(*p.trend.drift_ppm, 1)) : json(); }},
        {"steps", Align::kRight, Steps, StepsJson},
    };
    return kColumns;
}

} // namespace admtool
