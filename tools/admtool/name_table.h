// The names of an enumeration's values, one table per enumeration: the
// options' transformers read it, and the outputs print from it.
#ifndef ADMTOOL_NAME_TABLE_H
#define ADMTOOL_NAME_TABLE_H

#include <string>
#include <utility>
#include <vector>

namespace admtool {

template <typename T>
using NameTable = std::vector<std::pair<std::string, T>>;

template <typename T>
const std::string &NameOf(const NameTable<T> &table, T value)
{
    for (const auto &entry : table) {
        if (entry.second == value) {
            return entry.first;
        }
    }
    return table.front().first;  // every value is in its table; see the tables' tests
}

} // namespace admtool

#endif
