/*
 * Finds the tap marker anywhere in a log line and parses the fields behind it strictly from left
 * to right. One string_view, `rest`, is the shared cursor: Field cuts a value off its front,
 * ReadInteger and ReadMs convert it, and ParseTapRecordLine chains them in the order the line is
 * written. A line without the marker is unrelated; one that has it but fails at some field is
 * malformed.
 */
#include "log/tap_record_line.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace admtool {
namespace {

// Takes "KEY=VALUE " off the front of `rest`: VALUE, or nullopt when the
// key is not next.
std::optional<std::string_view> Field(std::string_view &rest, std::string_view key)
{
    if (rest.substr(0, key.size()) != key || rest.substr(key.size(), 1) != "=") {
        return std::nullopt;
    }
    rest.remove_prefix(key.size() + 1);
    // The space after the value is required, so a line cut off inside a number is refused, not
    // read short: a final "xruns=1" may have been 12.
    const size_t end = rest.find(' ');
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view value = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    return value;
}

template <typename Integer>
bool ReadInteger(std::string_view &rest, std::string_view key, Integer &out)
{
    const auto value = Field(rest, key);
    if (!value || value->empty()) {
        return false;
    }
    const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), out);
    // The whole value must be used up: "48000Hz" stops at the H and is refused.
    return error == std::errc() && end == value->data() + value->size();
}

// A finite decimal in ms, or "none".
bool ReadMs(std::string_view &rest, std::string_view key, std::optional<double> &out)
{
    const auto value = Field(rest, key);
    if (!value || value->empty()) {
        return false;
    }
    if (*value == "none") {
        out.reset();
        return true;
    }
    // from_chars for double is not in every standard library this builds
    // with; strtod on a copy, refusing what is not a plain decimal.
    const std::string text(*value);
    // Keeps out forms strtod would accept, such as "1e3", "0x10" or "inf"; "1.2.3" passes here but
    // fails the end check below.
    if (text.find_first_not_of("-0123456789.") != std::string::npos) {
        return false;
    }
    char *end = nullptr;
    const double ms = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(ms)) {
        return false;
    }
    out = ms;
    return true;
}

} // namespace

TapLineKind ParseTapRecordLine(std::string_view line, TapRecordLine &out)
{
    const void *hit = memmem(line.data(), line.size(), kTapRecordMarker.data(), kTapRecordMarker.size());
    if (hit == nullptr) {
        return TapLineKind::kUnrelated;
    }
    std::string_view rest = line.substr(static_cast<size_t>(static_cast<const char *>(hit) - line.data()) +
                                        kTapRecordMarker.size());
    // The target runs to the end of the line, so a CR left by CRLF text would become part of it.
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) {
        rest.remove_suffix(1);
    }
    TapRecordLine record;
    const auto tag_end = rest.find(' ');
    const auto tag = tag_end == std::string_view::npos ? std::nullopt : ParseStageTag(rest.substr(0, tag_end));
    if (!tag || tag->stage.empty()) {
        return TapLineKind::kMalformed;
    }
    record.tag = *tag;
    rest.remove_prefix(tag_end + 1);
    constexpr std::string_view kTarget = "target=";
    // Each read moves `rest` on to the next key and && stops at the first failure, so these calls
    // must stay in the line's order.
    const bool parsed = ReadInteger(rest, "rate_hz", record.rate_hz) &&
                        ReadInteger(rest, "quantum_frames", record.quantum_frames) &&
                        ReadInteger(rest, "xruns", record.xruns) && ReadMs(rest, "input_min_ms", record.input.min_ms) &&
                        ReadMs(rest, "input_max_ms", record.input.max_ms) &&
                        ReadMs(rest, "output_min_ms", record.output.min_ms) &&
                        ReadMs(rest, "output_max_ms", record.output.max_ms) &&
                        ReadMs(rest, "process_ms", record.process_ms) && rest.substr(0, kTarget.size()) == kTarget &&
                        rest.size() > kTarget.size();
    if (!parsed) {
        return TapLineKind::kMalformed;
    }
    record.target = std::string(rest.substr(kTarget.size()));
    // `out` is written only here, so a malformed or unrelated line leaves it untouched.
    out = std::move(record);
    return TapLineKind::kRecord;
}

} // namespace admtool
