// An aligned plain-text table: text columns to the left, numbers to the right.
#ifndef ADMTOOL_OUTPUT_TEXT_TABLE_H
#define ADMTOOL_OUTPUT_TEXT_TABLE_H

#include <cstddef>
#include <string>
#include <vector>

namespace admtool {

enum class Align { kLeft, kRight };

struct ColumnLayout {
    size_t width;  // cells are padded to it; longer ones push the rest right
    Align align;
};

// One line of a table: a cell per column, padded and two blanks apart, no
// trailing blanks, ending in '\n'. Cells beyond the layout are left out,
// missing ones are blank.
std::string TableLine(const std::vector<std::string> &cells, const std::vector<ColumnLayout> &layout);

class TextTable {
public:
    struct Column {
        std::string title;
        Align align;
    };

    explicit TextTable(std::vector<Column> columns) : columns_(std::move(columns)) {}

    void AddRow(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }
    // Header and rows, each line ending in '\n', no trailing blanks.
    std::string Render() const;

private:
    std::vector<Column> columns_;
    std::vector<std::vector<std::string>> rows_;
};

} // namespace admtool

#endif
