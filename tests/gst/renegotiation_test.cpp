// New caps while playing: the library sets the detector up afresh on a new
// rate, format or channel count, dropping a burst not yet reported, and
// keeps it on a new buffer size alone. The element hands each buffer over
// in the caps it came with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "detection_line.h"
#include "probe_test.h"

namespace vemo_test {
namespace {

struct Stream {
    GstAudioFormat format;
    uint32_t rateHz;
    uint32_t channels;
    uint32_t bufferFrames;
};

struct RenegotiationCase {
    const char *name;
    Stream after;
    std::vector<std::string> offsets;  // of the detection lines: the burst before the change (if kept) and after
};

constexpr Stream kBefore{GST_AUDIO_FORMAT_S16LE, 48000, 2, 480};

// `count` buffers of `stream` from buffer `first` on, with a burst peaking
// in the middle of buffer `burstIn`.
void PushBuffers(ProbeHarness &probe, virtual_host::VirtualClock &clock, const Stream &stream, int64_t first,
                 int64_t count, int64_t burstIn)
{
    const int64_t peak = burstIn * stream.bufferFrames + stream.bufferFrames / 2;
    for (int64_t k = first; k < first + count; ++k) {
        const int64_t frame = k * stream.bufferFrames;
        SetStreamTime(clock, frame, stream.rateHz);
        ASSERT_EQ(probe.Push(Encode(stream.format, BurstSignal(frame, stream.bufferFrames, stream.channels, {peak}))),
                  GST_FLOW_OK);
    }
}

class Renegotiation : public ProbeTest, public ::testing::WithParamInterface<RenegotiationCase> {};

TEST_P(Renegotiation, ResetsTheDetectorAsTheLibraryDoes)
{
    const RenegotiationCase &c = GetParam();
    ProbeHarness probe(8, "render");
    probe.SetCaps(RawCaps(kBefore.format, kBefore.rateHz, kBefore.channels));
    // A burst in buffer 5, still pending 20 ms later.
    PushBuffers(probe, clock_, kBefore, 0, 7, 5);
    probe.SetCaps(RawCaps(c.after.format, c.after.rateHz, c.after.channels));
    PushBuffers(probe, clock_, c.after, 7, 50, 30);

    std::vector<std::string> offsets;
    for (const auto &line : DetectionLines(log_.Messages())) {
        offsets.push_back(OffsetOf(line));
    }
    EXPECT_EQ(offsets, c.offsets);
}

// A burst in the middle of a 480-frame buffer at 48 kHz is 5.00 ms in.
INSTANTIATE_TEST_SUITE_P(
    Changes, Renegotiation,
    ::testing::Values(RenegotiationCase{"same_caps", kBefore, {"+5.00", "+5.00"}},
                      RenegotiationCase{"buffer_size", {GST_AUDIO_FORMAT_S16LE, 48000, 2, 441}, {"+5.00", "+4.58"}},
                      RenegotiationCase{"rate", {GST_AUDIO_FORMAT_S16LE, 44100, 2, 441}, {"+4.99"}},
                      RenegotiationCase{"format", {GST_AUDIO_FORMAT_S32LE, 48000, 2, 480}, {"+5.00"}},
                      RenegotiationCase{"channels", {GST_AUDIO_FORMAT_S16LE, 48000, 1, 480}, {"+5.00"}}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace vemo_test
