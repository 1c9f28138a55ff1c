/*
 * Presents the result of a scan as a text table or a JSON document. ScanRows joins each burst with
 * its number and the sample rate, which the burst alone lacks, and ScanColumns turns those rows
 * into cells for both forms. Facts about the run go around the rows: in a heading line for the
 * table, in top-level fields for JSON.
 */
#include "output/scan_output.h"

#include <cmath>

#include <fmt/format.h>

#include "output/columns.h"
#include "output/json_schema.h"
#include "output/number_text.h"

namespace admtool {
namespace {

// The columns read these members through function pointers, which cppcheck does not follow.
struct ScanRow {
    // cppcheck-suppress unusedStructMember
    size_t number;  // 1-based
    // Borrowed from the ScanResult's vector, so rows must not outlive the result or survive a
    // change to its bursts.
    const ScannedBurst *burst;
    // cppcheck-suppress unusedStructMember
    int rate_hz;
};

// Level relative to a 16-bit full scale of 32768: a peak of 16384 is half of that and gives -6.02.
// A peak of 0 has no finite logarithm, so its cell is empty.
Cell PeakDbfs(const ScanRow &row)
{
    return row.burst->peak > 0 ? Cell::Number(20.0 * std::log10(row.burst->peak / 32768.0), 2) : Cell::None();
}

// Times are derived here from frame and rate: frame 24000 at 48000 Hz is 0.5 s. The cast to double
// keeps the fraction that integer division would drop, and six decimals still tell neighbouring
// frames apart at usual audio rates.
const Columns<ScanRow> &ScanColumns()
{
    static const Columns<ScanRow> kColumns = {
        {"burst", Align::kRight, [](const ScanRow &r) { return Cell::Count(static_cast<int64_t>(r.number)); }},
        {"peak_frame", Align::kRight, [](const ScanRow &r) { return Cell::Count(r.burst->file_frame); }},
        {"peak_s", Align::kRight,
         [](const ScanRow &r) { return Cell::Number(static_cast<double>(r.burst->file_frame) / r.rate_hz, 6); }},
        {"buffer", Align::kRight, [](const ScanRow &r) { return Cell::Count(static_cast<int64_t>(r.burst->buffer)); }},
        {"frame_in_buffer", Align::kRight, [](const ScanRow &r) { return Cell::Count(r.burst->frame_in_buffer); }},
        {"peak", Align::kRight, [](const ScanRow &r) { return Cell::Count(r.burst->peak); }},
        {"peak_dbfs", Align::kRight, PeakDbfs},
        {"reported", Align::kLeft, [](const ScanRow &r) { return Cell::Text(r.burst->reported); }},
    };
    return kColumns;
}

// Numbers follow the order of result.bursts, starting at 1 for index 0.
std::vector<ScanRow> ScanRows(const ScanFacts &facts, const ScanResult &result)
{
    std::vector<ScanRow> rows;
    for (size_t i = 0; i < result.bursts.size(); ++i) {
        rows.push_back(ScanRow{i + 1, &result.bursts[i], facts.rate_hz});
    }
    return rows;
}

} // namespace

std::string ScanTable(const ScanFacts &facts, const ScanResult &result)
{
    std::string out = fmt::format("scan {}: {} {}, {} Hz, {}, handed over as {}, {} of {} frames, zero threshold {}\n",
                                  facts.path, facts.container, facts.file_format, facts.rate_hz,
                                  CountText(static_cast<size_t>(facts.channels), "channel"), facts.format,
                                  CountText(result.buffers, "buffer"), facts.buffer_frames, facts.zero_threshold);
    // Printed before the check for bursts, so errors show even when nothing was detected.
    for (const auto &error : result.library_errors) {
        out += "library error: " + error + "\n";
    }
    // Without rows, the table and the note explaining its last column would be pointless.
    if (result.bursts.empty()) {
        return out + "no detection\n";
    }
    const std::vector<ScanRow> rows = ScanRows(facts, result);
    return out + TableOf(ScanColumns(), RowsOf(rows)) +
           "reported: the library's Time= text; the scan dates buffer k at k ms past 08:00:00.000, so the time names\n"
           "the buffer and +X.XX the peak's offset in it (ms).\n";
}

std::string ScanJson(const ScanFacts &facts, const ScanResult &result)
{
    const std::vector<ScanRow> rows = ScanRows(facts, result);
    // Fields appear in the order written here, as Json is an ordered type. A missing
    // declared_frames becomes null, so the key is present either way, and no bursts give no early
    // return as in the table.
    const Json out = {{"schema", kJsonSchema},
                      {"file", JsonSafeText(facts.path)},
                      {"rate_hz", facts.rate_hz},
                      {"channels", facts.channels},
                      {"format", facts.format},
                      {"file_format", facts.file_format},
                      {"buffer_frames", facts.buffer_frames},
                      {"zero_threshold", facts.zero_threshold},
                      {"buffers", result.buffers},
                      {"frames", result.frames},
                      {"declared_frames", facts.declared_frames ? Json(*facts.declared_frames) : Json()},
                      {"library_errors", JsonTextList(result.library_errors)},
                      {"bursts", JsonOf(ScanColumns(), RowsOf(rows))}};
    return JsonDocument(out, 2);
}

} // namespace admtool
