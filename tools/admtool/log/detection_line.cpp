/*
 * Finds the library's detection message in a log line and takes it apart into handle, stage, time
 * of day and offset. The parser searches for a fixed marker first, so unrelated lines are
 * dismissed cheaply, and then checks the text on both sides of it. The helpers report a failure as
 * an empty optional, which the parser turns into kMalformed. A second, separate test recognises
 * the message that measurement was enabled.
 */
#include "log/detection_line.h"

#include <cctype>
#include <cstring>
#include <optional>

#include "log/detection_format.h"
#include "log/time_of_day.h"

namespace admtool {
namespace {

// memmem is much faster than a naive search on multi-gigabyte logs.
size_t Find(std::string_view text, std::string_view what)
{
    const void *hit = memmem(text.data(), text.size(), what.data(), what.size());
    return hit == nullptr ? std::string_view::npos : static_cast<size_t>(static_cast<const char *>(hit) - text.data());
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool OnlySpaceLeft(const char *at, const char *end)
{
    for (; at < end; ++at) {
        if (*at != ' ' && *at != '\t' && *at != '\r' && *at != '\n') {
            return false;
        }
    }
    return true;
}

// "125.25": digits, optionally a point and more digits, blanks after. The
// library prints %.2f; a general decimal is read too, never a sign,
// exponent, "nan" or "inf".
std::optional<double> ParseOffsetMs(std::string_view text)
{
    constexpr int kMostDigits = 15;  // exact in a double
    const char *at = text.data();
    const char *end = at + text.size();
    uint64_t mantissa = 0;
    int digits = 0;
    int decimals = 0;
    for (; at < end && IsDigit(*at); ++at) {
        // Leading zeros do not count, as `digits` grows only once the mantissa is above zero. A
        // 16th significant digit before the point is refused, because dropping it would change the
        // magnitude.
        if (digits == kMostDigits) {
            return std::nullopt;
        }
        mantissa = mantissa * 10 + static_cast<uint64_t>(*at - '0');
        digits += mantissa > 0 ? 1 : 0;
    }
    const bool integer_part = at != text.data();
    if (at < end && *at == '.') {
        for (++at; at < end && IsDigit(*at); ++at) {
            // Decimals beyond the 15 digits are read but dropped, costing only precision. The cap
            // also keeps `decimals` a valid index into kPowers.
            if (decimals < kMostDigits - digits) {
                mantissa = mantissa * 10 + static_cast<uint64_t>(*at - '0');
                ++decimals;
            }
        }
    }
    // "5." passes and ".5" does not, as a digit must come before the point.
    if (!integer_part || !OnlySpaceLeft(at, end)) {
        return std::nullopt;
    }
    constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // "125.25" arrives as 12525 with two decimals and is divided by 100. Both operands are exact,
    // so the result is rounded once.
    return static_cast<double>(mantissa) / kPowers[decimals];
}

// "13:" with a decimal int32 and the separator; the stage follows it.
std::optional<int32_t> ParseHandle(const char *&at, const char *end)
{
    // `at` moves past the separator only on success; on failure it is left where it was.
    const bool negative = at < end && *at == '-';
    const char *digits = negative ? at + 1 : at;
    int64_t value = 0;
    const char *p = digits;
    for (; p < end && IsDigit(*p); ++p) {
        value = value * 10 + (*p - '0');
        // Allows one more than INT32_MAX so that -2147483648 can be read; the test after the loop
        // refuses the same digits without a sign. Stopping here also keeps `value` from
        // overflowing.
        if (value > int64_t{INT32_MAX} + 1) {
            return std::nullopt;
        }
    }
    if (p == digits || p == end || *p != kTagStageSeparator || (!negative && value > INT32_MAX)) {
        return std::nullopt;
    }
    at = p + 1;
    return static_cast<int32_t>(negative ? -value : value);
}

} // namespace

// `out` is written only after every part has parsed, so it is unchanged unless the result is
// kDetection.
LineKind ParseDetectionLine(std::string_view line, DetectionLine &out)
{
    const size_t marker = Find(line, kDetectionMarker);
    if (marker == std::string_view::npos) {
        return LineKind::kUnrelated;
    }
    // The length is tested first because the unsigned subtraction would wrap for a marker near the
    // start of the line.
    if (marker < kDetectionPrefix.size() ||
        line.substr(marker - kDetectionPrefix.size(), kDetectionPrefix.size()) != kDetectionPrefix) {
        return LineKind::kMalformed;
    }
    const std::string_view rest = line.substr(marker + kDetectionMarker.size());
    // A stage name could hold anything, so the last ", Time=" ends the tag.
    const size_t time_at = rest.rfind(kDetectionTime);
    if (time_at == std::string_view::npos || rest.substr(0, kTagHandlePrefix.size()) != kTagHandlePrefix) {
        return LineKind::kMalformed;
    }
    const std::string_view tag = rest.substr(0, time_at);
    const char *stage_at = tag.data() + kTagHandlePrefix.size();
    const std::optional<int32_t> handle = ParseHandle(stage_at, tag.data() + tag.size());
    if (!handle) {
        return LineKind::kMalformed;
    }

    const std::string_view when = rest.substr(time_at + kDetectionTime.size());
    // The size test makes the index valid: in "09:05:03.007+6.67" the sign stands right after the
    // time's last character.
    const bool signed_offset = when.size() > kTimeOfDayChars && when[kTimeOfDayChars] == kDetectionOffsetSign;
    const std::optional<int32_t> time_of_day_ms =
        signed_offset ? ParseTimeOfDay(when.substr(0, kTimeOfDayChars)) : std::nullopt;
    // Each step runs only if the one before succeeded, so testing the offset alone covers sign,
    // time and offset.
    const std::optional<double> offset_ms =
        time_of_day_ms ? ParseOffsetMs(when.substr(kTimeOfDayChars + 1)) : std::nullopt;
    if (!offset_ms) {
        return LineKind::kMalformed;
    }

    out.tag = tag;
    out.time = when;
    // ParseHandle() left `stage_at` behind the separator. "handle=13:" is therefore accepted, with
    // an empty stage.
    out.stage = tag.substr(static_cast<size_t>(stage_at - tag.data()));
    out.handle = *handle;
    out.time_of_day_ms = *time_of_day_ms;
    out.offset_ms = *offset_ms;
    return LineKind::kDetection;
}

bool IsEnableLine(std::string_view line)
{
    const size_t end = line.find_last_not_of(" \t\r");
    // Also keeps the subtraction below from wrapping on a line shorter than the message.
    if (end == std::string_view::npos || end + 1 < kEnableMessage.size()) {
        return false;
    }
    const size_t at = end + 1 - kEnableMessage.size();
    // The message must not continue a longer word, so "reenable ..." is no match. The cast is
    // needed because isalnum is undefined for negative char values.
    const bool starts_a_word = at == 0 || !std::isalnum(static_cast<unsigned char>(line[at - 1]));
    return starts_a_word && line.substr(at, kEnableMessage.size()) == kEnableMessage;
}

} // namespace admtool
