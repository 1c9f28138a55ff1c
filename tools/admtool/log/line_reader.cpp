#include "log/line_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace admtool {

bool ForEachLine(std::FILE *file, const std::function<void(std::string_view)> &on_line, size_t max_line_bytes)
{
    constexpr size_t kChunkBytes = 1 << 20;
    std::vector<char> chunk(kChunkBytes);
    std::string carry;   // start of a line that continues in the next chunk
    bool cutting = false; // the current line is over-long: drop bytes up to its end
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
            const size_t length = static_cast<size_t>(line_end - pos);
            if (!cutting) {
                if (carry.empty() && newline != nullptr && length <= max_line_bytes) {
                    on_line(std::string_view(pos, length));  // the common case: no copy
                } else {
                    carry.append(pos, std::min(length, max_line_bytes - std::min(carry.size(), max_line_bytes)));
                    cutting = carry.size() >= max_line_bytes && newline == nullptr;
                    if (newline != nullptr) {
                        on_line(carry);
                        carry.clear();
                    }
                }
            }
            if (newline == nullptr) {
                break;
            }
            if (cutting) {
                on_line(carry);
                carry.clear();
                cutting = false;
            }
            pos = newline + 1;
        }
    }
    if (!carry.empty() || cutting) {
        on_line(carry);  // last line without '\n'
    }
    return std::ferror(file) == 0;
}

} // namespace admtool
