// A subcommand's results as one list of columns: the table's titles, the
// CSV header and the JSON keys are the same names in the same order, and
// each value is made once, by its column, for all three renderings.
#ifndef ADMTOOL_OUTPUT_COLUMNS_H
#define ADMTOOL_OUTPUT_COLUMNS_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "output/json_text.h"
#include "output/number_text.h"
#include "output/text_table.h"

namespace admtool {

// One value: none (a pair without delays), a count, a number shown to a
// fixed number of decimals, or text.
struct Cell {
    enum class Kind { kNone, kCount, kNumber, kText };
    Kind kind = Kind::kNone;
    int64_t count = 0;
    double number = 0.0;
    int decimals = 3;
    std::string text;

    static Cell None() { return Cell{}; }
    static Cell Count(int64_t value) { return Cell{Kind::kCount, value, 0.0, 0, {}}; }
    static Cell Number(double value, int decimals) { return Cell{Kind::kNumber, 0, value, decimals, {}}; }
    static Cell Ms(double value) { return Number(value, 3); }
    static Cell Text(std::string value) { return Cell{Kind::kText, 0, 0.0, 0, std::move(value)}; }

    // As the table and CSV show it, text with its control bytes spelled out; empty for none.
    std::string Shown() const
    {
        switch (kind) {
        case Kind::kCount:
            return std::to_string(count);
        case Kind::kNumber:
            return fmt::format("{:.{}f}", Rounded(number, decimals), decimals);
        case Kind::kText:
            return ShownText(text);
        case Kind::kNone:
            break;
        }
        return {};
    }

    Json ToJson() const
    {
        switch (kind) {
        case Kind::kCount:
            return count;
        case Kind::kNumber:
            return Rounded(number, decimals);
        case Kind::kText:
            return JsonSafeText(text);
        case Kind::kNone:
            break;
        }
        return nullptr;
    }
};

template <typename Row>
struct Column {
    const char *name;
    Align align;
    Cell (*cell)(const Row &row);
    // JSON's own form where it says more than the cell (a list where the
    // table counts); nullptr: the cell's.
    Json (*json)(const Row &row) = nullptr;
    bool in_table = true;  // false: only JSON carries it (a list too long for a row)
};

template <typename Row>
using Columns = std::vector<Column<Row>>;

// How a table shows a missing value, and a row that has no values at all
// (its first missing cell says so and ends the row).
template <typename Row>
struct TableStyle {
    const char *none = "n/a";
    bool (*empty)(const Row &row) = nullptr;
    const char *empty_text = "no detection";
};

template <typename Row>
std::string TableOf(const Columns<Row> &columns, const std::vector<const Row *> &rows, const TableStyle<Row> &style = {})
{
    std::vector<TextTable::Column> titles;
    for (const auto &column : columns) {
        if (column.in_table) {
            titles.push_back({column.name, column.align});
        }
    }
    TextTable table(std::move(titles));
    for (const Row *row : rows) {
        std::vector<std::string> cells;
        const bool empty = style.empty != nullptr && style.empty(*row);
        for (const auto &column : columns) {
            if (!column.in_table) {
                continue;
            }
            const Cell cell = column.cell(*row);
            if (cell.kind == Cell::Kind::kNone && empty) {
                cells.emplace_back(style.empty_text);
                break;
            }
            cells.push_back(cell.kind == Cell::Kind::kNone ? std::string(style.none) : cell.Shown());
        }
        table.AddRow(std::move(cells));
    }
    return table.Render();
}

// RFC 4180: a field holding a comma, quote or line break is quoted.
inline std::string CsvField(const std::string &text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

// A header line and one line per row, every column the table has; a
// missing value is an empty field.
template <typename Row>
std::string CsvOf(const Columns<Row> &columns, const std::vector<const Row *> &rows)
{
    std::string out;
    const auto line = [&](const auto &field_of) {
        std::string text;
        bool first = true;
        for (const auto &column : columns) {
            if (column.in_table) {
                text += (first ? "" : ",") + CsvField(field_of(column));
                first = false;
            }
        }
        out += text + "\n";
    };
    line([](const Column<Row> &column) { return std::string(column.name); });
    for (const Row *row : rows) {
        line([row](const Column<Row> &column) { return column.cell(*row).Shown(); });
    }
    return out;
}

template <typename Row>
Json JsonOf(const Columns<Row> &columns, const Row &row)
{
    Json out = Json::object();
    for (const auto &column : columns) {
        out[column.name] = column.json != nullptr ? column.json(row) : column.cell(row).ToJson();
    }
    return out;
}

template <typename Row>
Json JsonOf(const Columns<Row> &columns, const std::vector<const Row *> &rows)
{
    Json out = Json::array();
    for (const Row *row : rows) {
        out.push_back(JsonOf(columns, *row));
    }
    return out;
}

// Pointers to every element, the form the renderings take.
template <typename Row>
std::vector<const Row *> RowsOf(const std::vector<Row> &rows)
{
    std::vector<const Row *> out;
    out.reserve(rows.size());
    for (const auto &row : rows) {
        out.push_back(&row);
    }
    return out;
}

} // namespace admtool

#endif
