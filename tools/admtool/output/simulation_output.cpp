/*
 * Reports how the delays measured in a simulation compare with the expected ones. The verdicts
 * arrive finished: this code formats them and decides neither the tolerance check nor which
 * detections match. SimulationColumns serves both outputs, while SimulationTable adds a heading,
 * an optional note on lateness and the closing lines from Outcome. SimulationJson carries the same
 * run facts as fields, with null for lateness that was not recorded.
 */
#include "output/simulation_output.h"

#include <fmt/format.h>

#include "output/columns.h"
#include "output/json_schema.h"
#include "output/number_text.h"

namespace admtool {
namespace {

// Decides throughout whether a pair's statistics mean anything; with no delays they are shown as
// missing, not as 0.
bool Measured(const PairVerdict &v) { return v.measured.count > 0; }

// Takes the statistic as a template argument, so one body yields a plain cell function for mean,
// minimum and maximum.
template <double DelayStats::*Field>
Cell MeasuredMs(const PairVerdict &v)
{
    return Measured(v) ? Cell::Ms(v.measured.*Field) : Cell::None();
}

// Expected delays can differ from burst to burst, so the report shows their mean: 20 and 21 give
// 20.5. An empty list would divide zero by zero and give NaN; the expected_ms column calls this
// for measured pairs alone.
double MeanExpectedMs(const SimulatedPair &pair)
{
    double sum_ms = 0.0;
    for (const double e : pair.expected_ms) {
        sum_ms += e;
    }
    return sum_ms / static_cast<double>(pair.expected_ms.size());
}

// Rounds to three decimals like the other milliseconds, so 12.34567 becomes 12.346. The order of
// measured_ms is kept.
Json DelaysJson(const PairVerdict &v)
{
    Json delays = Json::array();
    for (const double d : v.pair->measured_ms) {
        delays.push_back(Rounded(d, 3));
    }
    return delays;
}

// One list for the table and the JSON; the JSON alone carries the
// per-burst delays and the verdict of each pair.
const Columns<PairVerdict> &SimulationColumns()
{
    // The trailing false marks the columns that stay out of the table, expected_ms among them. It
    // passes nullptr for the JSON function because its ordinary cell will do, while within and
    // delays_ms supply their own.
    static const Columns<PairVerdict> kColumns = {
        {"from", Align::kLeft, [](const PairVerdict &v) { return Cell::Text(v.pair->from); }},
        {"to", Align::kLeft, [](const PairVerdict &v) { return Cell::Text(v.pair->to); }},
        {"configured_ms", Align::kRight, [](const PairVerdict &v) { return Cell::Ms(v.pair->configured_ms); }},
        {"resampling_ms", Align::kRight,
         [](const PairVerdict &v) { return Measured(v) ? Cell::Ms(v.resampling_ms) : Cell::None(); }},
        {"expected_ms", Align::kRight,
         [](const PairVerdict &v) { return Measured(v) ? Cell::Ms(MeanExpectedMs(*v.pair)) : Cell::None(); }, nullptr,
         false},
        {"count", Align::kRight, [](const PairVerdict &v) { return Cell::Count(static_cast<int64_t>(v.measured.count)); }},
        {"missing", Align::kRight, [](const PairVerdict &v) { return Cell::Count(static_cast<int64_t>(v.missing)); }},
        {"mean_ms", Align::kRight, MeasuredMs<&DelayStats::mean_ms>},
        {"min_ms", Align::kRight, MeasuredMs<&DelayStats::min_ms>},
        {"max_ms", Align::kRight, MeasuredMs<&DelayStats::max_ms>},
        {"error_ms", Align::kRight, [](const PairVerdict &v) { return Measured(v) ? Cell::Ms(v.error_ms) : Cell::None(); }},
        {"within", Align::kLeft, [](const PairVerdict &v) { return Cell::Text(v.within ? "yes" : "no"); },
         [](const PairVerdict &v) { return Json(v.within); }, false},
        {"delays_ms", Align::kLeft, [](const PairVerdict &) { return Cell::None(); }, DelaysJson, false},
    };
    return kColumns;
}

// Puts the explanations first and the result last, so the final line tells the outcome. Lines for
// unmatched detections and missing bursts appear just when their counts are above 0.
std::string Outcome(const SimulationFacts &facts, const MatchedRun &run, const SimulationVerdict &verdict)
{
    std::string out;
    if (run.unmatched > 0) {
        out += fmt::format("{} detection lines fit no burst sent\n", run.unmatched);
    }
    for (const auto &error : run.library_errors) {
        out += "library error: " + error + "\n";
    }
    for (const auto &v : verdict.pairs) {
        if (v.missing > 0) {
            out += fmt::format("{} -> {}: {} of {} bursts not reported at both stages\n", v.pair->from, v.pair->to,
                               v.missing, v.pair->bursts);
        }
    }
    // The wording depends on verdict.ok alone; the problems listed above are not weighed again
    // here.
    return out + (verdict.ok ? fmt::format("result: every delay within +-{} ms of expected\n", MsText(facts.tolerance_ms))
                             : fmt::format("result: FAILED (tolerance +-{} ms)\n", MsText(facts.tolerance_ms)));
}

} // namespace

std::string SimulationTable(const SimulationFacts &facts, const MatchedRun &run, const SimulationVerdict &verdict)
{
    std::string out = fmt::format(
        "simulate: {} clock, {}, {}, {}, {}\n"
        "A reported time of day is cut to the ms, so a measured delay may differ from the expected one by up to 1 ms.\n",
        facts.clock, CountText(facts.streams, "stream"), CountText(facts.stages, "stage"),
        CountText(facts.bursts, "burst"), CountText(run.detections, "detection line"));
    // The maximum stands for both values: late_p95_ms is read without a check of its own, so the
    // two must be set together. Without them the note is left out.
    if (run.late_max_ms) {
        out += fmt::format("The host's buffers were handed over late by {} ms (p95), {} ms at most; each expected delay "
                           "includes the lateness of the buffers that held its peaks.\n",
                           MsText(*run.late_p95_ms), MsText(*run.late_max_ms));
    }
    // Gives the table the text n/a and the test for pairs that have no measured delay, whose
    // statistics are empty cells.
    return out + TableOf(SimulationColumns(), RowsOf(verdict.pairs), TableStyle<PairVerdict>{"n/a", [](const PairVerdict &v) {
                             return !Measured(v);
                         }}) +
           Outcome(facts, run, verdict);
}

std::string SimulationJson(const SimulationFacts &facts, const MatchedRun &run, const SimulationVerdict &verdict)
{
    // Unlike the table's note, the two lateness values are tested separately here, and either one
    // becomes null when absent. The keys stay in place, so a reader can rely on them.
    const Json out = {{"schema", kJsonSchema},
                      {"clock", facts.clock},
                      {"streams", facts.streams},
                      {"stages", facts.stages},
                      {"bursts", facts.bursts},
                      {"tolerance_ms", Rounded(facts.tolerance_ms, 3)},
                      {"detections", run.detections},
                      {"unmatched", run.unmatched},
                      {"library_errors", JsonTextList(run.library_errors)},
                      {"late_p95_ms", run.late_p95_ms ? Json(Rounded(*run.late_p95_ms, 3)) : Json()},
                      {"late_max_ms", run.late_max_ms ? Json(Rounded(*run.late_max_ms, 3)) : Json()},
                      {"ok", verdict.ok},
                      {"pairs", JsonOf(SimulationColumns(), RowsOf(verdict.pairs))}};
    return JsonDocument(out, 2);
}

} // namespace admtool
