/*
 * Checks that a stream cut into pieces gives the same samples as the whole-signal renderer, that
 * it goes on without a burst count, and that a new rate keeps its place in time. The comparison
 * shifts the file's signal, because the two start with silences of different length. The endless
 * streams are checked by onset frames instead, found where silence turns into sound.
 */
#include "signal_stream.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_signal.h"

namespace vemo_signal {
namespace {

// Renders the whole stream in pieces of `piece` frames.
std::vector<double> RenderAll(SignalStream &stream, size_t piece)
{
    std::vector<double> all;
    std::vector<double> part(piece);
    // A short piece marks the end, and one more call must then give 0. When the length is a
    // multiple of the piece, the loop ends on that 0 itself.
    for (size_t n = stream.Render(part.data(), piece); n > 0; n = stream.Render(part.data(), piece)) {
        all.insert(all.end(), part.begin(), part.begin() + static_cast<std::ptrdiff_t>(n));
        if (n < piece) {
            EXPECT_EQ(stream.Render(part.data(), piece), 0u) << "frames after the end";
            break;
        }
    }
    return all;
}

struct StreamCase {
    const char *name;
    Shape shape;
    std::optional<uint32_t> seed;
    double rate_hz;
    size_t piece_frames;
};

class SignalStreamRendering : public ::testing::TestWithParam<StreamCase> {};

// The stream is the file's signal moved from its half-period lead to a
// whole period, and ends a period after the last onset, however it is cut.
TEST_P(SignalStreamRendering, IsTheFilesSignalFromAPeriodInToAPeriodAfterTheLastOnset)
{
    const StreamCase &c = GetParam();
    const ScheduleOptions schedule{5, 500.0, c.seed, 120.0};
    ShapeOptions shape;
    shape.shape = c.shape;
    SignalStream stream(schedule, shape, c.rate_hz);
    const std::vector<double> rendered = RenderAll(stream, c.piece_frames);

    const BurstSchedule file_schedule = MakeBurstSchedule(schedule);
    const TestSignal file(file_schedule, shape, c.rate_hz);
    // The file leads with max(250, 500 / 2) = 250 ms and the stream with 500 ms, so the stream
    // runs 250 ms later.
    const double lead_ms = schedule.period_ms - file_schedule.onset_ms.front();
    // 250 ms is a whole number of frames at each rate in the table (11025 at 44.1 kHz), so the
    // shift does not change how an onset rounds and the samples can be compared exactly.
    const int64_t lead_frames = MsToFrame(lead_ms, c.rate_hz);
    const int64_t end_frames = MsToFrame(file_schedule.onset_ms.back() + lead_ms + schedule.period_ms, c.rate_hz);
    ASSERT_EQ(rendered.size(), static_cast<size_t>(end_frames));
    std::vector<double> expected(rendered.size());
    // Frame 0 of the stream lies before the start of the file's signal, hence the negative first
    // frame.
    file.Render(-lead_frames, expected.data(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(rendered[i], expected[i]) << "frame " << i;
    }
    EXPECT_EQ(stream.PositionFrames(), end_frames);
}

// The pieces range from one larger than the whole stream (1 << 20 frames against 144000) down to
// single frames, which carry each burst across many calls. The chirp's 48000 frames are no
// multiple of 333, so its last piece is short.
INSTANTIATE_TEST_SUITE_P(
    Streams, SignalStreamRendering,
    ::testing::Values(StreamCase{"click_whole", Shape::kClick, std::nullopt, 48000.0, 1 << 20},
                      StreamCase{"click_frame_by_frame", Shape::kClick, std::nullopt, 44100.0, 1},
                      StreamCase{"click_pattern", Shape::kClick, 7u, 44100.0, 441},
                      StreamCase{"tone_pattern", Shape::kTone, 11u, 48000.0, 1000},
                      StreamCase{"chirp", Shape::kChirp, std::nullopt, 16000.0, 333}),
    [](const auto &row) { return std::string(row.param.name); });

// The first sample of a click is its peak, at the level.
std::vector<int64_t> ClickOnsets(const std::vector<double> &samples, int64_t first_frame = 0)
{
    // Relies on a click being non-zero from its first frame to its last; a tone starts at 0 and
    // crosses it. A buffer that begins inside a burst reports its own first frame as an onset.
    std::vector<int64_t> onsets;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] != 0.0 && (i == 0 || samples[i - 1] == 0.0)) {
            onsets.push_back(first_frame + static_cast<int64_t>(i));
        }
    }
    return onsets;
}

TEST(SignalStream, WithoutABurstCountNeverEnds)
{
    // 200 ms at 8 kHz are 1600 frames. The buffer holds 24000 frames, so the onset due at 24000 is
    // the first one outside it.
    SignalStream stream({0, 200.0, std::nullopt, 100.0}, ShapeOptions{}, 8000.0);
    std::vector<double> samples(8000 * 3);
    ASSERT_EQ(stream.Render(samples.data(), samples.size()), samples.size());
    EXPECT_EQ(ClickOnsets(samples), (std::vector<int64_t>{1600, 3200, 4800, 6400, 8000, 9600, 11200, 12800, 14400,
                                                          16000, 17600, 19200, 20800, 22400}));
    EXPECT_EQ(stream.Render(samples.data(), samples.size()), samples.size());
}

// A source renegotiated to another rate goes on where it was in time.
TEST(SignalStream, ANewRateKeepsThePointInTime)
{
    SignalStream stream({0, 400.0, std::nullopt, 100.0}, ShapeOptions{}, 48000.0);
    std::vector<double> before(48000);
    stream.Render(before.data(), before.size());
    EXPECT_EQ(ClickOnsets(before), (std::vector<int64_t>{19200, 38400}));
    // Frame 48000 was 1000 ms, which is frame 44100 at the new rate. The next onset, at 1200 ms,
    // has not been rendered yet and must land by the new rate.
    stream.SetRate(44100.0);
    EXPECT_EQ(stream.PositionFrames(), 44100);
    std::vector<double> after(44100);
    stream.Render(after.data(), after.size());
    // 1200 ms and 1600 ms at 44.1 kHz.
    EXPECT_EQ(ClickOnsets(after, 44100), (std::vector<int64_t>{52920, 70560}));
}

} // namespace
} // namespace vemo_signal
