#include "output/text_table.h"

#include <algorithm>

namespace admtool {

std::string TextTable::Render() const
{
    std::vector<size_t> widths;
    for (const auto &column : columns_) {
        widths.push_back(column.title.size());
    }
    for (const auto &row : rows_) {
        for (size_t c = 0; c < row.size() && c < widths.size(); ++c) {
            widths[c] = std::max(widths[c], row[c].size());
        }
    }
    std::string out;
    const auto emit = [&](const auto &cell_of) {
        std::string line;
        for (size_t c = 0; c < columns_.size(); ++c) {
            const std::string &cell = cell_of(c);
            const std::string pad(widths[c] - std::min(widths[c], cell.size()), ' ');
            if (c > 0) {
                line += "  ";
            }
            line += columns_[c].align == Align::kLeft ? cell + pad : pad + cell;
        }
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + '\n';
    };
    emit([&](size_t c) -> const std::string & { return columns_[c].title; });
    static const std::string kEmpty;
    for (const auto &row : rows_) {
        emit([&](size_t c) -> const std::string & { return c < row.size() ? row[c] : kEmpty; });
    }
    return out;
}

} // namespace admtool
