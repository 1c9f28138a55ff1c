// An option that takes one of an enumeration's names. CLI11's own
// CheckedTransformer would also take the enumerators' numbers ("--clock 0")
// and print the mapping in --help; this takes the names alone.
#ifndef ADMTOOL_CLI_NAME_CHOICE_H
#define ADMTOOL_CLI_NAME_CHOICE_H

#include <string>

#include <CLI/CLI.hpp>

#include "name_table.h"

namespace admtool {

template <typename T>
CLI::Validator NameChoice(const NameTable<T> &table)
{
    std::string names;
    for (const auto &entry : table) {
        names += (names.empty() ? "" : ", ") + entry.first;
    }
    return CLI::Validator(
        [&table, names](std::string &text) {
            for (const auto &[name, value] : table) {
                if (name == text) {
                    text = std::to_string(static_cast<int>(value));  // what CLI11 reads back into the enumeration
                    return std::string();
                }
            }
            return "'" + text + "' is not one of " + names;
        },
        "{" + names + "}");
}

} // namespace admtool

#endif
