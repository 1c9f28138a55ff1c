/*
 * Builds the column lists for declared latencies and tapped stages, each made once on first use
 * and returned by reference. The shown difference and its verdict both come from one helper, so
 * they rest on the same value. A value that is absent becomes an empty cell, never a zero that
 * could pass for a measurement.
 */
#include "output/declared_columns.h"

#include <cmath>

#include "analysis/declared_latency.h"

namespace admtool {
namespace {

std::optional<double> DifferenceMs(const PairResult &pair)
{
    // With a count of zero the median measures nothing, so the pair has no difference even where a
    // latency is declared; declared_ms is still shown then.
    if (!pair.declared_ms || pair.stats.count == 0) {
        return std::nullopt;
    }
    return pair.stats.median_ms - *pair.declared_ms;
}

Cell OptionalMs(const std::optional<double> &ms) { return ms ? Cell::Ms(*ms) : Cell::None(); }

} // namespace

const Columns<PairResult> &DeclaredPairColumns()
{
    // Column holds plain function pointers, so these lambdas must stay without captures.
    static const Columns<PairResult> kColumns = {
        {"declared_ms", Align::kRight, [](const PairResult &p) { return OptionalMs(p.declared_ms); }},
        {"declared_diff_ms", Align::kRight, [](const PairResult &p) { return OptionalMs(DifferenceMs(p)); }},
        {"declared_check", Align::kLeft,
         [](const PairResult &p) {
             const auto difference = DifferenceMs(p);
             if (!difference) {
                 return Cell::None();
             }
             // The sign is dropped and the unrounded value compared: a difference exactly at the
             // tolerance is ok, and one just past it reads DIFFERS even if its three shown
             // decimals equal the tolerance.
             return Cell::Text(std::fabs(*difference) > kDeclaredToleranceMs ? "DIFFERS" : "ok");
         }},
    };
    return kColumns;
}

const Columns<TapRecordLine> &TapStageColumns()
{
    static const Columns<TapRecordLine> kColumns = {
        {"stage", Align::kLeft, [](const TapRecordLine &t) { return Cell::Text(t.tag.Text()); }},
        {"target", Align::kLeft, [](const TapRecordLine &t) { return Cell::Text(t.target); }},
        {"rate_hz", Align::kRight, [](const TapRecordLine &t) { return Cell::Count(t.rate_hz); }},
        {"quantum_frames", Align::kRight, [](const TapRecordLine &t) { return Cell::Count(t.quantum_frames); }},
        {"xruns", Align::kRight, [](const TapRecordLine &t) { return Cell::Count(static_cast<int64_t>(t.xruns)); }},
        {"input_min_ms", Align::kRight, [](const TapRecordLine &t) { return OptionalMs(t.input.min_ms); }},
        {"input_max_ms", Align::kRight, [](const TapRecordLine &t) { return OptionalMs(t.input.max_ms); }},
        {"output_min_ms", Align::kRight, [](const TapRecordLine &t) { return OptionalMs(t.output.min_ms); }},
        {"output_max_ms", Align::kRight, [](const TapRecordLine &t) { return OptionalMs(t.output.max_ms); }},
        {"process_ms", Align::kRight, [](const TapRecordLine &t) { return OptionalMs(t.process_ms); }},
    };
    return kColumns;
}

} // namespace admtool
