// Captured records become log lines dated in the library's UTC+8, which
// analyze reads back.
#include "sim/captured_log_writer.h"

#include <gtest/gtest.h>

#include "log/detection_line.h"

namespace admtool {
namespace {

// Goes both ways: the record is formatted, then the line is parsed again, so the writer can't
// drift from what the parser accepts.
TEST(CapturedLogLine, DatesTheLineInTheZoneOfItsMessage)
{
    // 2025-12-31 16:00:00.123 UTC is 2026-01-01 00:00:00.123 at UTC+8.
    const virtual_host::LogRecord record{3, 4, 0xD002562, "VemoADM", 0, 0,
                                      "CheckAudioData: find latency measurement signal in handle=13:render, "
                                      "Time=00:00:00.120+3.50",
                                      int64_t{1767196800} * 1'000'000'000 + 123'456'789};
    const std::string line = CapturedLogLine(record, 42);
    // The nanoseconds are cut to .123, not rounded. The 42 passed in fills both number columns,
    // and level 4 becomes I.
    EXPECT_EQ(line, "2026-01-01 00:00:00.123 42 42 I D002562/VemoADM: " + record.message + "\n");
    DetectionLine detection;
    EXPECT_EQ(ParseDetectionLine(line, detection), LineKind::kDetection);
    EXPECT_EQ(detection.tag, "handle=13:render");
}

TEST(CapturedLogLine, MarksErrors)
{
    const virtual_host::LogRecord record{3, 6, 0xD002562, "VemoADM", 0, 0, "x", 0};
    // Level 6 becomes E. Instant 0 reads 08:00, which shows the UTC+8 shift on its own.
    EXPECT_EQ(CapturedLogLine(record, 7), "1970-01-01 08:00:00.000 7 7 E D002562/VemoADM: x\n");
}

} // namespace
} // namespace admtool
