/*
 * Reports a written signal file and the position of its burst peaks, as a table or as JSON.
 * PeakRows adds the burst number and sample rate to each peak, and PeakColumns derives the cells
 * that both forms share. The rows point into the caller's peaks and live no longer than the call
 * that builds them.
 */
#include "output/signal_output.h"

#include <fmt/format.h>

#include "output/columns.h"
#include "output/json_schema.h"
#include "output/number_text.h"

namespace admtool {
namespace {

// The columns read these members through function pointers, which cppcheck does not follow.
struct PeakRow {
    // cppcheck-suppress unusedStructMember
    size_t number;  // 1-based
    // cppcheck-suppress unusedStructMember
    const BurstPeak *peak;
    // cppcheck-suppress unusedStructMember
    int rate_hz;
};

// peak_s is the frame divided by the rate, in floating point: frame 12000 at 48000 Hz gives 0.25.
// A rate of 0, the default in SignalFacts, would give no usable time, so it must be set first.
const Columns<PeakRow> &PeakColumns()
{
    static const Columns<PeakRow> kColumns = {
        {"burst", Align::kRight, [](const PeakRow &r) { return Cell::Count(static_cast<int64_t>(r.number)); }},
        {"peak_frame", Align::kRight, [](const PeakRow &r) { return Cell::Count(r.peak->frame); }},
        {"peak_s", Align::kRight,
         [](const PeakRow &r) { return Cell::Number(static_cast<double>(r.peak->frame) / r.rate_hz, 6); }},
        {"peak", Align::kRight, [](const PeakRow &r) { return Cell::Count(r.peak->value); }},
    };
    return kColumns;
}

// Stores addresses of elements in peaks, which must therefore stay alive and unchanged while the
// rows are in use.
std::vector<PeakRow> PeakRows(const SignalFacts &facts, const std::vector<BurstPeak> &peaks)
{
    std::vector<PeakRow> rows;
    for (size_t i = 0; i < peaks.size(); ++i) {
        rows.push_back(PeakRow{i + 1, &peaks[i], facts.rate_hz});
    }
    return rows;
}

} // namespace

std::string SignalTable(const SignalFacts &facts, const std::vector<BurstPeak> &peaks)
{
    // The noun for CountText, which adds the plural s at its end: three peaks of shape x read "3 x
    // bursts". It is a named string because c_str below needs it alive.
    const std::string bursts = facts.shape + " burst";
    // The length is converted to double before dividing, so 72000 frames at 48000 Hz read 1.500 s
    // and not 1.
    const std::string out = fmt::format("wrote {}: {} {}, {} Hz, {}, {}, {:.3f} s\n", facts.path, facts.container,
                                        facts.format, facts.rate_hz,
                                        CountText(static_cast<size_t>(facts.channels), "channel"),
                                        CountText(peaks.size(), bursts.c_str()),
                                        static_cast<double>(facts.length_frames) / facts.rate_hz);
    const std::vector<PeakRow> rows = PeakRows(facts, peaks);
    return out + TableOf(PeakColumns(), RowsOf(rows));
}

std::string SignalJson(const SignalFacts &facts, const std::vector<BurstPeak> &peaks)
{
    const std::vector<PeakRow> rows = PeakRows(facts, peaks);
    // The path goes through JsonSafeText because a file name may hold bytes that are not UTF-8.
    // The length stays in frames, exact, where the table shows rounded seconds.
    const Json out = {{"schema", kJsonSchema},
                      {"file", JsonSafeText(facts.path)},
                      {"container", facts.container},
                      {"format", facts.format},
                      {"rate_hz", facts.rate_hz},
                      {"channels", facts.channels},
                      {"length_frames", facts.length_frames},
                      {"shape", facts.shape},
                      {"bursts", JsonOf(PeakColumns(), RowsOf(rows))}};
    return JsonDocument(out, 2);
}

} // namespace admtool
