#include "output/simulation_output.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "output/json_schema.h"
#include "output/number_text.h"
#include "output/text_table.h"

namespace admtool {
namespace {

std::string Stage(const std::string &tag) { return tag.substr(tag.find(':') + 1); }
std::string Handle(const std::string &tag) { return tag.substr(7, tag.find(':') - 7); }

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
    TextTable table({{"handle", Align::kRight},
                     {"from", Align::kLeft},
                     {"to", Align::kLeft},
                     {"configured_ms", Align::kRight},
                     {"resampling_ms", Align::kRight},
                     {"count", Align::kRight},
                     {"mean_ms", Align::kRight},
                     {"min_ms", Align::kRight},
                     {"max_ms", Align::kRight},
                     {"error_ms", Align::kRight}});
    for (const auto &v : verdict.pairs) {
        const SimulatedPair &p = *v.pair;
        std::vector<std::string> row{Handle(p.from), Stage(p.from), Stage(p.to), MsText(p.configured_ms)};
        if (v.measured.count == 0) {
            row.insert(row.end(), {"-", "0", "no detection"});
        } else {
            row.insert(row.end(), {MsText(v.resampling_ms), std::to_string(v.measured.count),
                                   MsText(v.measured.mean_ms), MsText(v.measured.min_ms), MsText(v.measured.max_ms),
                                   MsText(v.error_ms)});
        }
        table.AddRow(std::move(row));
    }
    if (run.late_max_ms) {
        out += fmt::format("The host's buffers were handed over late by {} ms (p95), {} ms at most; each expected delay "
                           "includes the lateness of the buffers that held its peaks.\n",
                           MsText(*run.late_p95_ms), MsText(*run.late_max_ms));
    }
    return out + table.Render() + Outcome(facts, run, verdict);
}

std::string SimulationJson(const SimulationFacts &facts, const MatchedRun &run, const SimulationVerdict &verdict)
{
    using json = nlohmann::ordered_json;
    json pairs = json::array();
    for (const auto &v : verdict.pairs) {
        const SimulatedPair &p = *v.pair;
        const bool any = v.measured.count > 0;
        json delays = json::array();
        for (const double d : p.measured_ms) {
            delays.push_back(Rounded(d, 3));
        }
        double expected_sum_ms = 0.0;
        for (const double e : p.expected_ms) {
            expected_sum_ms += e;
        }
        pairs.push_back({{"from", p.from},
                         {"to", p.to},
                         {"configured_ms", Rounded(p.configured_ms, 3)},
                         {"resampling_ms", any ? json(Rounded(v.resampling_ms, 3)) : json()},
                         {"expected_ms", any ? json(Rounded(expected_sum_ms / static_cast<double>(p.expected_ms.size()), 3)) : json()},
                         {"count", v.measured.count},
                         {"missing", v.missing},
                         {"mean_ms", any ? json(Rounded(v.measured.mean_ms, 3)) : json()},
                         {"min_ms", any ? json(Rounded(v.measured.min_ms, 3)) : json()},
                         {"max_ms", any ? json(Rounded(v.measured.max_ms, 3)) : json()},
                         {"error_ms", any ? json(Rounded(v.error_ms, 3)) : json()},
                         {"within", v.within},
                         {"delays_ms", std::move(delays)}});
    }
    const json out = {{"schema", kJsonSchema},
                      {"clock", facts.clock},
                      {"streams", facts.streams},
                      {"stages", facts.stages},
                      {"bursts", facts.bursts},
                      {"tolerance_ms", Rounded(facts.tolerance_ms, 3)},
                      {"detections", run.detections},
                      {"unmatched", run.unmatched},
                      {"library_errors", run.library_errors},
                      {"late_p95_ms", run.late_p95_ms ? json(Rounded(*run.late_p95_ms, 3)) : json()},
                      {"late_max_ms", run.late_max_ms ? json(Rounded(*run.late_max_ms, 3)) : json()},
                      {"ok", verdict.ok},
                      {"pairs", std::move(pairs)}};
    return out.dump(2) + "\n";
}

} // namespace admtool
