/*
 * Lays out cells as aligned text in two passes: Render first widens each column to its longest
 * title or cell, then has TableLine pad the titles and rows to those widths. Widths count bytes.
 */
#include "output/text_table.h"

#include <algorithm>

namespace admtool {

std::string TableLine(const std::vector<std::string> &cells, const std::vector<ColumnLayout> &layout)
{
    static const std::string kEmpty;
    std::string line;
    for (size_t c = 0; c < layout.size(); ++c) {
        const std::string &cell = c < cells.size() ? cells[c] : kEmpty;
        const size_t width = layout[c].width;
        // The min keeps the unsigned subtraction from wrapping: width 4 with a 6-byte cell gives 4
        // - 4 = 0 blanks.
        const std::string pad(width - std::min(width, cell.size()), ' ');
        if (c > 0) {
            line += "  ";
        }
        line += layout[c].align == Align::kLeft ? cell + pad : pad + cell;
    }
    // On an all-blank line npos + 1 wraps to 0, so everything is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    return line + '\n';
}

std::string TextTable::Render() const
{
    std::vector<ColumnLayout> layout;
    std::vector<std::string> titles;
    for (const auto &column : columns_) {
        layout.push_back(ColumnLayout{column.title.size(), column.align});
        titles.push_back(column.title);
    }
    for (const auto &row : rows_) {
        for (size_t c = 0; c < row.size() && c < layout.size(); ++c) {
            layout[c].width = std::max(layout[c].width, row[c].size());
        }
    }
    std::string out = TableLine(titles, layout);
    for (const auto &row : rows_) {
        out += TableLine(row, layout);
    }
    return out;
}

} // namespace admtool
