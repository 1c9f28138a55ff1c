#include "log/detection_line.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "log/report_conventions.h"
#include "log/time_of_day.h"

namespace admtool {
namespace {

using AdmAudioDelayMeasurement::kTagHandlePrefix;
using AdmAudioDelayMeasurement::kTagStageSeparator;

constexpr std::string_view kMarker = "find latency measurement signal in ";
constexpr std::string_view kPrefix = "CheckAudioData: ";
constexpr std::string_view kTime = ", Time=";

// memmem is much faster than a naive search on multi-gigabyte logs.
size_t Find(std::string_view text, std::string_view what)
{
    const void *hit = memmem(text.data(), text.size(), what.data(), what.size());
    return hit == nullptr ? std::string_view::npos : static_cast<size_t>(static_cast<const char *>(hit) - text.data());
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
    if (time_at == std::string_view::npos || rest.substr(0, kTagHandlePrefix.size()) != kTagHandlePrefix) {
        return LineKind::kMalformed;
    }
    const std::string_view tag = rest.substr(0, time_at);
    const char *handle_begin = tag.data() + kTagHandlePrefix.size();
    const char *tag_end = tag.data() + tag.size();
    int32_t handle = 0;
    const auto [handle_end, handle_error] = std::from_chars(handle_begin, tag_end, handle);
    if (handle_error != std::errc() || handle_end == tag_end || *handle_end != kTagStageSeparator) {
        return LineKind::kMalformed;
    }

    const std::string_view when = rest.substr(time_at + kTime.size());
    const std::optional<int32_t> time_of_day_ms = when.size() < 14 || when[12] != '+'
                                                      ? std::nullopt
                                                      : ParseTimeOfDay(when.substr(0, 12));
    if (!time_of_day_ms) {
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
    out.time_of_day_ms = *time_of_day_ms;
    out.offset_ms = offset_ms;
    return LineKind::kDetection;
}

} // namespace admtool
