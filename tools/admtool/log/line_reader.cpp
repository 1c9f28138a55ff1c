/*
 * Splits a file into lines while reading it in 1 MiB chunks, so memory stays bounded however long
 * a line is. A line that lies whole within a chunk is passed on in place; others are gathered in
 * `carry`, which keeps their last max_line_bytes bytes. The view given to on_line is good only
 * during the call, as both buffers are reused.
 */
#include "log/line_reader.h"

#include <cstring>
#include <vector>

namespace admtool {

bool ForEachLine(std::FILE *file, const std::function<void(std::string_view)> &on_line, size_t max_line_bytes,
                 uint64_t *cut_lines)
{
    constexpr size_t kChunkBytes = 1 << 20;
    std::vector<char> chunk(kChunkBytes);
    std::string carry;  // the line so far, when it continues past a chunk or is over-long: its last bytes
    bool cut = false;   // bytes of the current line were dropped from carry's front
    const auto keep_tail = [&](const char *begin, size_t length) {
        // This piece alone fills the limit, so it replaces what was carried: with a limit of 4,
        // "ab" followed by "cdef" leaves "cdef" and marks the line as cut.
        if (length >= max_line_bytes) {
            cut = cut || length > max_line_bytes || !carry.empty();
            carry.assign(begin + length - max_line_bytes, max_line_bytes);
            return;
        }
        carry.append(begin, length);
        if (carry.size() > max_line_bytes) {
            carry.erase(0, carry.size() - max_line_bytes);
            cut = true;
        }
    };
    const auto emit_carry = [&] {
        on_line(carry);
        if (cut && cut_lines != nullptr) {
            ++*cut_lines;
        }
        carry.clear();
        cut = false;
    };
    for (;;) {
        const size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
        if (got == 0) {
            break;
        }
        const char *pos = chunk.data();
        const char *end = pos + got;
        while (pos < end) {
            const auto *newline = static_cast<const char *>(std::memchr(pos, '\n', static_cast<size_t>(end - pos)));
            const char *line_end = newline == nullptr ? end : newline;
            const auto length = static_cast<size_t>(line_end - pos);
            if (carry.empty() && !cut && newline != nullptr && length <= max_line_bytes) {
                on_line(std::string_view(pos, length));  // the common case: no copy
            } else {
                keep_tail(pos, length);
                if (newline != nullptr) {
                    emit_carry();
                }
            }
            if (newline == nullptr) {
                break;
            }
            pos = newline + 1;
        }
    }
    // A file that ends in '\n' leaves nothing here, so no extra empty line is reported.
    if (!carry.empty() || cut) {
        emit_carry();  // last line without '\n'
    }
    // fread returns 0 at the end and on an error alike; the lines read before an error have
    // already been delivered.
    return std::ferror(file) == 0;
}

} // namespace admtool
