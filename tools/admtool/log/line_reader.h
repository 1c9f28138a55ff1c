// Splits a byte stream into lines with a fixed-size read buffer, so that a
// multi-gigabyte log costs the same memory as a short one.
#ifndef ADMTOOL_LOG_LINE_READER_H
#define ADMTOOL_LOG_LINE_READER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace admtool {

// Longer lines are searched in their last this many bytes.
constexpr size_t kMaxLineBytes = size_t{64} * 1024;

// Calls `on_line` for every line of `file` without its '\n'. A line longer
// than `max_line_bytes` is passed as its last `max_line_bytes` bytes and
// counted in `cut_lines`: a logger's prefix, however long, comes before the
// message, so a detection at the line's end is still found, and memory
// stays bounded on binary junk without newlines. False on a read error.
bool ForEachLine(std::FILE *file, const std::function<void(std::string_view)> &on_line,
                 size_t max_line_bytes = kMaxLineBytes, uint64_t *cut_lines = nullptr);

} // namespace admtool

#endif
