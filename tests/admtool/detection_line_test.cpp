/*
 * Checks ParseDetectionLine on a table of log lines, each with the kind it must get and, for a
 * detection, the fields it must give. The table separates lines that carry a full detection, lines
 * that announce one but can't be read, and lines about something else.
 */
#include "log/detection_line.h"

#include <string>

#include <gtest/gtest.h>

namespace admtool {
namespace {

constexpr const char *kMessage = "CheckAudioData: find latency measurement signal in ";

// Kind and line are compared for every case, the other fields only for detections.
struct LineCase {
    std::string line;
    LineKind kind;
    int32_t handle = 0;
    std::string stage;
    // Milliseconds since midnight: 10:00:00.491 is 36'000'491, and the largest is 86'399'999.
    int32_t time_of_day_ms = 0;
    double offset_ms = 0.0;
};

TEST(ParseDetectionLine, ReadsTheMessageBehindAnyPrefix)
{
    const std::string m = kMessage;
    // The time comes from the message, not the prefix: the first line is stamped .601 but gives
    // .491. A stage may hold spaces and commas, since it ends at ", Time=", and may be empty. A
    // trailing carriage return or blanks are accepted, other text is not. A handle beyond 32 bits
    // is malformed rather than wrapped, and so is a line that lacks "CheckAudioData: " but has the
    // rest. The binary line is given its length because it begins with a zero byte.
    const LineCase cases[] = {
        {"2026-01-01 10:00:00.601 3929 3929 I D002562/VemoADM: " + m + "handle=13:render, Time=10:00:00.491+8.35",
         LineKind::kDetection, 13, "render", 36'000'491, 8.35},
        {"01-01 23:59:59.999  1234  1250 I C02562/VemoADM: " + m + "handle=0:hal, Time=23:59:59.999+0.00\r",
         LineKind::kDetection, 0, "hal", 86'399'999, 0.0},
        {"[   12.345678] <6> audio_host[1234]: " + m + "handle=-7:a b, c, Time=00:00:00.000+125.25",
         LineKind::kDetection, -7, "a b, c", 0, 125.25},
        {m + "handle=2147483647:, Time=08:00:00.007+6.67  ", LineKind::kDetection, 2147483647, "", 28'800'007, 6.67},
        // The library prints "Invalid Timestamp" when it cannot print the time.
        {m + "handle=13:render, Time=Invalid Timestamp+0.00", LineKind::kMalformed, 0, "", 0, 0.0},
        {m + "handle=13:render, Time=+0.00", LineKind::kMalformed, 0, "", 0, 0.0},
        {m + "handle=13:mix", LineKind::kMalformed, 0, "", 0, 0.0},
        {m + "handle=13:render, Time=10:00:00.491+", LineKind::kMalformed, 0, "", 0, 0.0},
        {m + "handle=13:render, Time=10:00:00.491+8.35 more", LineKind::kMalformed, 0, "", 0, 0.0},
        {m + "handle=13:render, Time=24:00:00.000+1.00", LineKind::kMalformed, 0, "", 0, 0.0},
        {m + "handle=13:render, Time=10:60:00.000+1.00", LineKind::kMalformed, 0, "", 0, 0.0},
        {m + "handle=13:render, Time=10:00:60.000+1.00", LineKind::kMalformed, 0, "", 0, 0.0},
        {m + "handle=13:render, Time=10:00:00.0a0+1.00", LineKind::kMalformed, 0, "", 0, 0.0},
        {m + "handle=13:render, Time=10:00:00.000+-1.00", LineKind::kMalformed, 0, "", 0, 0.0},
        {m + "handle=13:render, Time=10:00:00.000+nan", LineKind::kMalformed, 0, "", 0, 0.0},
        {m + "handle=x:render, Time=10:00:00.000+1.00", LineKind::kMalformed, 0, "", 0, 0.0},
        {m + "handle=13 render, Time=10:00:00.000+1.00", LineKind::kMalformed, 0, "", 0, 0.0},
        {m + "handle=99999999999:render, Time=10:00:00.000+1.00", LineKind::kMalformed, 0, "", 0, 0.0},
        {m + "render, Time=10:00:00.000+1.00", LineKind::kMalformed, 0, "", 0, 0.0},
        {"find latency measurement signal in handle=13:render, Time=10:00:00.000+1.00", LineKind::kMalformed, 0, "", 0, 0.0},
        {"CheckMockedPcmData: invalid parameters, abort analyze", LineKind::kUnrelated, 0, "", 0, 0.0},
        {"", LineKind::kUnrelated, 0, "", 0, 0.0},
        {std::string("\0\x01\xff binary", 10), LineKind::kUnrelated, 0, "", 0, 0.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        DetectionLine parsed;
        // Ends the test on a wrong kind, as the fields would then mean nothing.
        ASSERT_EQ(ParseDetectionLine(c.line, parsed), c.kind);
        if (c.kind != LineKind::kDetection) {
            continue;
        }
        EXPECT_EQ(parsed.handle, c.handle);
        EXPECT_EQ(parsed.stage, c.stage);
        // The tag is the handle and stage joined as they stand in the message, including a minus
        // sign or an empty stage.
        EXPECT_EQ(parsed.tag, "handle=" + std::to_string(c.handle) + ":" + c.stage);
        EXPECT_EQ(parsed.time_of_day_ms, c.time_of_day_ms);
        EXPECT_DOUBLE_EQ(parsed.offset_ms, c.offset_ms);
    }
}

} // namespace
} // namespace admtool
