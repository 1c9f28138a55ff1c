// Reads a whole file line by line with a fixed-size read buffer, so that a
// multi-gigabyte log costs the same memory as a short one.
#ifndef ADMTOOL_LOG_LINE_READER_H
#define ADMTOOL_LOG_LINE_READER_H

#include <cstdint>
#include <cstdio>
#include <vector>

#include "log/line_splitter.h"

namespace admtool {

constexpr size_t kReadBlockBytes = size_t{1} << 20;

// Calls `on_line(std::string_view)` for every line of `file` (see
// LineSplitter) and adds the lines it cut to `cut_lines`. False on a read error.
template <typename OnLine>
bool ForEachLine(std::FILE *file, OnLine &&on_line, size_t max_line_bytes = kMaxLineBytes,
                 uint64_t *cut_lines = nullptr)
{
    std::vector<char> block(kReadBlockBytes);
    LineSplitter splitter(max_line_bytes);
    for (;;) {
        const size_t got = std::fread(block.data(), 1, block.size(), file);
        if (got == 0) {
            break;
        }
        splitter.Feed(block.data(), got, on_line);
    }
    splitter.Finish(on_line);
    if (cut_lines != nullptr) {
        *cut_lines += splitter.CutLines();
    }
    return std::ferror(file) == 0;
}

} // namespace admtool

#endif
