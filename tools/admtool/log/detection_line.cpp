#include "log/detection_line.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace admtool {
namespace {

constexpr std::string_view kMarker = "find latency measurement signal in ";
constexpr std::string_view kPrefix = "CheckAudioData: ";
constexpr std::string_view kHandle = "handle=";
constexpr std::string_view kTime = ", Time=";

// memmem is much faster than a naive search on multi-gigabyte logs.
size_t Find(std::string_view text, std::string_view what)
{
    const void *hit = memmem(text.data(), text.size(), what.data(), what.size());
    return hit == nullptr ? std::string_view::npos : static_cast<size_t>(static_cast<const char *>(hit) - text.data());
}

bool TwoDigits(std::string_view s, size_t at, int limit, int &value)
{
    const char a = s[at];
    const char b = s[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') {
        return false;
    }
    value = (a - '0') * 10 + (b - '0');
    return value < limit;
}

// "HH:MM:SS.mmm", exactly as the library prints it.
bool ParseTimeOfDay(std::string_view s, int32_t &ms)
{
    if (s.size() != 12 || s[2] != ':' || s[5] != ':' || s[8] != '.') {
        return false;
    }
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    if (!TwoDigits(s, 0, 24, hours) || !TwoDigits(s, 3, 60, minutes) || !TwoDigits(s, 6, 60, seconds)) {
        return false;
    }
    int millis = 0;
    for (size_t i = 9; i < 12; ++i) {
        if (s[i] < '0' || s[i] > '9') {
            return false;
        }
        millis = millis * 10 + (s[i] - '0');
    }
    ms = ((hours * 60 + minutes) * 60 + seconds) * 1000 + millis;
    return true;
}

bool OnlySpaceLeft(std::string_view s)
{
    for (const char c : s) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            return false;
        }
    }
    return true;
}

} // namespace

LineKind ParseDetectionLine(std::string_view line, DetectionLine &out)
{
    const size_t marker = Find(line, kMarker);
    if (marker == std::string_view::npos) {
        return LineKind::kUnrelated;
    }
    if (marker < kPrefix.size() || line.substr(marker - kPrefix.size(), kPrefix.size()) != kPrefix) {
        return LineKind::kMalformed;
    }
    std::string_view rest = line.substr(marker + kMarker.size());
    // A stage name could hold anything, so the last ", Time=" ends the tag.
    const size_t time_at = rest.rfind(kTime);
    if (time_at == std::string_view::npos || rest.substr(0, kHandle.size()) != kHandle) {
        return LineKind::kMalformed;
    }
    const std::string_view tag = rest.substr(0, time_at);
    const char *handle_begin = tag.data() + kHandle.size();
    const char *tag_end = tag.data() + tag.size();
    int32_t handle = 0;
    const auto [handle_end, handle_error] = std::from_chars(handle_begin, tag_end, handle);
    if (handle_error != std::errc() || handle_end == tag_end || *handle_end != ':') {
        return LineKind::kMalformed;
    }

    const std::string_view when = rest.substr(time_at + kTime.size());
    int32_t time_of_day_ms = 0;
    if (when.size() < 14 || when[12] != '+' || !ParseTimeOfDay(when.substr(0, 12), time_of_day_ms)) {
        return LineKind::kMalformed;
    }
    const std::string_view offset_text = when.substr(13);
    double offset_ms = 0.0;
    const auto [offset_end, offset_error] =
        std::from_chars(offset_text.data(), offset_text.data() + offset_text.size(), offset_ms, std::chars_format::fixed);
    if (offset_error != std::errc() || !std::isfinite(offset_ms) || offset_ms < 0.0 ||
        !OnlySpaceLeft(offset_text.substr(static_cast<size_t>(offset_end - offset_text.data())))) {
        return LineKind::kMalformed;
    }

    out.tag = tag;
    out.stage = tag.substr(static_cast<size_t>(handle_end + 1 - tag.data()));
    out.handle = handle;
    out.time_of_day_ms = time_of_day_ms;
    out.offset_ms = offset_ms;
    return LineKind::kDetection;
}

} // namespace admtool
