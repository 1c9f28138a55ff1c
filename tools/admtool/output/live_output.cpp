/*
 * Formats live delays one at a time, as an aligned table line or a compact JSON object, without
 * seeing later rows. LiveDelayColumns is the single source for both forms: Row turns its columns
 * into cells, Layout gives their widths, and LiveJsonLine passes the same list to JsonOf.
 */
#include "output/live_output.h"

#include <algorithm>

#include "log/time_of_day.h"
#include "output/text_table.h"

namespace admtool {
namespace {

// Tags up to this long keep the columns straight; longer ones push the rest right.
constexpr size_t kTagWidth = 20;

// Widths go by column name, so a new column gets 8 unless it is named here. The name's own length
// is the lower bound, which keeps the header from overflowing its column.
size_t WidthOf(const Column<LiveDelay> &column)
{
    const std::string_view name = column.name;
    const size_t width = name == "from" || name == "to" ? kTagWidth
                         : name == "at"                 ? std::string_view("HH:MM:SS.mmm").size()
                         : name == "burst"              ? size_t{6}
                                                        : size_t{8};
    return std::max(name.size(), width);
}

const std::vector<ColumnLayout> &Layout()
{
    // Built on the first call and kept, as the columns don't change during a run. Entries stay in
    // column order because Row pairs them with its cells by position.
    static const std::vector<ColumnLayout> kLayout = [] {
        std::vector<ColumnLayout> layout;
        for (const auto &column : LiveDelayColumns()) {
            layout.push_back(ColumnLayout{WidthOf(column), column.align});
        }
        return layout;
    }();
    return kLayout;
}

// Header and rows differ just in the function that supplies a cell's text, so both come out with
// the same number of cells and the same widths.
template <typename CellText>
std::string Row(const CellText &text_of)
{
    std::vector<std::string> cells;
    for (const auto &column : LiveDelayColumns()) {
        cells.push_back(text_of(column));
    }
    return TableLine(cells, Layout());
}

} // namespace

const Columns<LiveDelay> &LiveDelayColumns()
{
    static const Columns<LiveDelay> kColumns = {
        {"burst", Align::kRight, [](const LiveDelay &d) { return Cell::Count(static_cast<int64_t>(d.burst)); }},
        {"at", Align::kLeft, [](const LiveDelay &d) { return Cell::Text(FormatTimeOfDay(d.at_ms)); }},
        {"from", Align::kLeft, [](const LiveDelay &d) { return Cell::Text(d.from.Text()); }},
        {"to", Align::kLeft, [](const LiveDelay &d) { return Cell::Text(d.to.Text()); }},
        {"delay_ms", Align::kRight, [](const LiveDelay &d) { return Cell::Ms(d.delay_ms); }},
    };
    return kColumns;
}

std::string LiveTableHeader()
{
    return Row([](const Column<LiveDelay> &column) { return std::string(column.name); });
}

std::string LiveTableRow(const LiveDelay &delay)
{
    return Row([&](const Column<LiveDelay> &column) { return column.cell(delay).Shown(); });
}

std::string LiveJsonLine(const LiveDelay &delay) { return JsonDocument(JsonOf(LiveDelayColumns(), delay), -1); }

} // namespace admtool
