/*
 * Checks how a log line is sorted into a tap record, a malformed record or an unrelated line, and
 * what a record yields. Each case builds its line from one shared run of fields, altered where the
 * case needs a fault, and parses it into a fresh record. Field values are compared only for lines
 * classed as records.
 */
#include "log/tap_record_line.h"

#include <string>

#include <gtest/gtest.h>

namespace admtool {
namespace {

// Ends right after "target=", so a case appends its target, and appending nothing gives the empty
// target that makes a line malformed.
const std::string kFields =
    "rate_hz=48000 quantum_frames=1024 xruns=3 input_min_ms=1.500 input_max_ms=2.000 output_min_ms=none "
    "output_max_ms=none process_ms=0.250 target=";

TEST(ParseTapRecordLine, ReadsTheTapsLineBehindAnyPrefix)
{
    // A repeated field, a nan time, a negative rate and an empty stage each make a line malformed.
    // The trailing carriage return is not part of the target "My Sink: 2". The last line names the
    // tap but declares nothing, so it is unrelated.
    const struct {
        std::string line;
        TapLineKind kind;
        std::string tag;
        std::string target;
    } cases[] = {
        {"vemoadm-pw-tap: declared handle=7:out " + kFields + "effect_output:output_FL", TapLineKind::kRecord,
         "handle=7:out", "effect_output:output_FL"},
        // A node's name may hold spaces and colons: the target is the rest of the line.
        {"2026-01-01 10:00:00.000 tap: vemoadm-pw-tap: declared handle=-2:in " + kFields + "My Sink: 2\r",
         TapLineKind::kRecord, "handle=-2:in", "My Sink: 2"},
        {"vemoadm-pw-tap: declared handle=7:out " + kFields, TapLineKind::kMalformed, "", ""},
        {"vemoadm-pw-tap: declared handle=7:out rate_hz=48000 quantum_frames=1024 " + kFields + "x",
         TapLineKind::kMalformed, "", ""},
        {"vemoadm-pw-tap: declared handle=7:out " +
             std::string(kFields).replace(kFields.find("1.500"), 5, "nan") + "x",
         TapLineKind::kMalformed, "", ""},
        {"vemoadm-pw-tap: declared handle=7:out " +
             std::string(kFields).replace(kFields.find("48000"), 5, "-1") + "x",
         TapLineKind::kMalformed, "", ""},
        {"vemoadm-pw-tap: declared handle=x:out " + kFields + "x", TapLineKind::kMalformed, "", ""},
        {"vemoadm-pw-tap: declared handle=7: " + kFields + "x", TapLineKind::kMalformed, "", ""},
        {"vemoadm-pw-tap: out: reads effect_output:output_FL", TapLineKind::kUnrelated, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        TapRecordLine record;
        ASSERT_EQ(ParseTapRecordLine(c.line, record), c.kind);
        if (c.kind != TapLineKind::kRecord) {
            continue;
        }
        EXPECT_EQ(record.tag.Text(), c.tag);
        EXPECT_EQ(record.target, c.target);
        EXPECT_EQ(record.rate_hz, 48000u);
        EXPECT_EQ(record.quantum_frames, 1024u);
        EXPECT_EQ(record.xruns, 3u);
        // Exact comparison works because 1.5, 2.0 and 0.25 have exact binary forms.
        EXPECT_EQ(record.input.min_ms, 1.5);
        EXPECT_EQ(record.input.max_ms, 2.0);
        // The text "none" leaves the value unset, which keeps a missing time apart from a time of
        // 0 ms.
        EXPECT_FALSE(record.output.min_ms.has_value());
        EXPECT_FALSE(record.output.max_ms.has_value());
        EXPECT_EQ(record.process_ms, 0.25);
    }
}

} // namespace
} // namespace admtool
