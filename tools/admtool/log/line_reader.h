// Splits a byte stream into lines with a fixed-size read buffer, so that a
// multi-gigabyte log costs the same memory as a short one.
#ifndef ADMTOOL_LOG_LINE_READER_H
#define ADMTOOL_LOG_LINE_READER_H

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace admtool {

// Calls `on_line` for every line of `file` without its '\n'. Lines longer
// than `max_line_bytes` are cut to that length (the rest is skipped), which
// bounds memory on binary junk without newlines. Returns false on a read error.
bool ForEachLine(std::FILE *file, const std::function<void(std::string_view)> &on_line,
                 size_t max_line_bytes = 64 * 1024);

} // namespace admtool

#endif
