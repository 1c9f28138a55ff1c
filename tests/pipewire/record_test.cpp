// The tap's lines as admtool reads them back: every value survives, "none"
// where nothing is declared, and the target as given, whatever it holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/tap_record_line.h"
#include "tap_record.h"

namespace {

TEST(TapRecord, ReadsBackAsAdmtoolReadsIt)
{
    TapDeclared everything = {};
    everything.input = {true, 0.5, 1.25};
    everything.output = {true, 21.333, 42.667};
    everything.process_known = true;
    everything.process_ms = 0.02;
    // The rows reach for the ends of the fields: a negative handle and the largest 32-bit one, an
    // xrun count of 2^64 - 1, and a target with spaces and a colon, which a reader splitting at
    // either would cut short.
    const struct {
        const char *name;
        TapRecord record;
    } cases[] = {
        {"nothing declared", {7, "in", 48000, 1024, 0, {}, "pw-play:output_MONO"}},
        {"everything declared", {-3, "out_1", 44100, 256, 12, everything, "My Sink: 2:monitor_FL"}},
        {"a node name", {2147483647, "sink", 96000, 8192, 18446744073709551615ULL, everything, "bluez_output.00_11"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Without a buffer the call still returns the length of the text, terminator not counted,
        // so the buffer below gets one char more and the second call has to return the same
        // length.
        const int length = tap_record_format(&c.record, nullptr, 0);
        ASSERT_GT(length, 0);
        std::vector<char> text(static_cast<size_t>(length) + 1);
        ASSERT_EQ(tap_record_format(&c.record, text.data(), text.size()), length);
        const std::string line = "2026-01-01 10:00:00.000 " + std::string(text.data()) + "\n";

        admtool::TapRecordLine read;
        ASSERT_EQ(admtool::ParseTapRecordLine(line, read), admtool::TapLineKind::kRecord) << line;
        EXPECT_EQ(read.tag.handle, c.record.io_handle);
        EXPECT_EQ(read.tag.stage, c.record.stage);
        EXPECT_EQ(read.rate_hz, c.record.rate_hz);
        EXPECT_EQ(read.quantum_frames, c.record.quantum_frames);
        EXPECT_EQ(read.xruns, c.record.xruns);
        EXPECT_EQ(read.target, c.record.target);
        const TapDeclared &d = c.record.declared;
        // A failed assertion returns from the lambda alone, so an empty optional is not
        // dereferenced and the other fields are still compared. The tolerance is half a thousandth
        // of a millisecond: for 21.333 a reading of 21.3334 passes and 21.334 does not.
        const auto expectMs = [](const std::optional<double> &read_ms, bool known, double ms) {
            ASSERT_EQ(read_ms.has_value(), known);
            if (known) {
                EXPECT_NEAR(*read_ms, ms, 0.0005);
            }
        };
        expectMs(read.input.min_ms, d.input.known, d.input.min_ms);
        expectMs(read.input.max_ms, d.input.known, d.input.max_ms);
        expectMs(read.output.min_ms, d.output.known, d.output.min_ms);
        expectMs(read.output.max_ms, d.output.known, d.output.max_ms);
        expectMs(read.process_ms, d.process_known, d.process_ms);
    }
}

} // namespace
