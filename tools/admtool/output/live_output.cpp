#include "output/live_output.h"

#include <algorithm>

#include "log/time_of_day.h"

namespace admtool {
namespace {

// Tags up to this long keep the columns straight; longer ones push the rest right.
constexpr size_t kTagWidth = 20;

std::string Padded(const std::string &text, size_t width, Align align)
{
    const std::string pad(width - std::min(width, text.size()), ' ');
    return align == Align::kLeft ? text + pad : pad + text;
}

size_t WidthOf(const Column<LiveDelay> &column)
{
    const std::string_view name = column.name;
    const size_t width = name == "from" || name == "to" ? kTagWidth
                         : name == "at"                 ? std::string_view("HH:MM:SS.mmm").size()
                         : name == "burst"              ? size_t{6}
                                                        : size_t{8};
    return std::max(name.size(), width);
}

template <typename CellText>
std::string Row(const CellText &text_of)
{
    std::string line;
    for (const auto &column : LiveDelayColumns()) {
        line += (line.empty() ? "" : "  ") + Padded(text_of(column), WidthOf(column), column.align);
    }
    line.erase(line.find_last_not_of(' ') + 1);
    return line + "\n";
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
