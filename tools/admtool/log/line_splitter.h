// Cuts a byte stream, handed over in pieces of any size, into lines. A line
// that lies whole in one piece is passed as a view into it, without a copy;
// only a line that spans pieces is gathered. A line longer than the bound
// keeps its last bytes: a logger's prefix, however long, comes before the
// message, so a detection at the line's end is still found, and memory
// stays bounded on binary junk without newlines.
#ifndef ADMTOOL_LOG_LINE_SPLITTER_H
#define ADMTOOL_LOG_LINE_SPLITTER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace admtool {

// Longer lines are searched in their last this many bytes.
constexpr size_t kMaxLineBytes = size_t{64} * 1024;

class LineSplitter {
public:
    explicit LineSplitter(size_t max_line_bytes = kMaxLineBytes) : max_line_bytes_(max_line_bytes) {}

    // Calls `on_line(std::string_view)` for every line that ends in `data`,
    // without its '\n'; the bytes after the last '\n' wait for the next piece.
    template <typename OnLine>
    void Feed(const char *data, size_t size, OnLine &&on_line)
    {
        const char *pos = data;
        const char *end = data + size;
        while (pos < end) {
            const auto *newline = static_cast<const char *>(std::memchr(pos, '\n', static_cast<size_t>(end - pos)));
            const char *line_end = newline == nullptr ? end : newline;
            const auto length = static_cast<size_t>(line_end - pos);
            if (newline != nullptr && carry_.empty() && !cut_ && length <= max_line_bytes_) {
                on_line(std::string_view(pos, length));
            } else {
                KeepTail(pos, length);
                if (newline != nullptr) {
                    EmitCarry(on_line);
                }
            }
            if (newline == nullptr) {
                break;
            }
            pos = newline + 1;
        }
    }

    // Passes a last line that has no '\n' (the end of the input).
    template <typename OnLine>
    void Finish(OnLine &&on_line)
    {
        if (HasPartialLine()) {
            EmitCarry(on_line);
        }
    }

    bool HasPartialLine() const { return !carry_.empty() || cut_; }
    // Forgets the bytes after the last '\n': the input starts again elsewhere.
    void DropPartialLine()
    {
        carry_.clear();
        cut_ = false;
    }
    // Lines passed as their last max_line_bytes bytes only.
    uint64_t CutLines() const { return cut_lines_; }

private:
    void KeepTail(const char *begin, size_t length)
    {
        if (length >= max_line_bytes_) {
            cut_ = cut_ || length > max_line_bytes_ || !carry_.empty();
            carry_.assign(begin + length - max_line_bytes_, max_line_bytes_);
            return;
        }
        carry_.append(begin, length);
        if (carry_.size() > max_line_bytes_) {
            carry_.erase(0, carry_.size() - max_line_bytes_);
            cut_ = true;
        }
    }

    template <typename OnLine>
    void EmitCarry(OnLine &on_line)
    {
        on_line(std::string_view(carry_));
        cut_lines_ += cut_ ? 1 : 0;
        carry_.clear();
        cut_ = false;
    }

    size_t max_line_bytes_;
    std::string carry_;  // the line so far, when it continues past a piece or is over-long: its last bytes
    bool cut_ = false;   // bytes of the current line were dropped from carry_'s front
    uint64_t cut_lines_ = 0;
};

} // namespace admtool

#endif
