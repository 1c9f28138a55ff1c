// Resampling the bursts stretch by stretch must give what one conversion of
// the whole signal gives, since the simulator's expected delays and the
// buffers it hands the library both come from it.
#include "sim/signal_segments.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

namespace admtool {
namespace {

std::vector<float> ReadAll(std::unique_ptr<SegmentSource> source, size_t frames)
{
    std::vector<float> out(frames);
    SegmentReader reader(std::move(source));
    const Result<bool> pulled = reader.Pull(out.data(), out.size());
    EXPECT_TRUE(pulled.ok()) << pulled.error().message;
    return out;
}

// Whether the pulled frames hold sound; a failed pull fails the test.
bool Sound(const Result<bool> &pulled)
{
    EXPECT_TRUE(pulled.ok()) << pulled.error().message;
    return pulled.ok() && *pulled;
}

// The whole signal through one full-buffer conversion per step. Bursts may
// outlast the signal's nominal length; a second of silence after the last
// one ends keeps the conversion's end out of the comparison.
std::vector<float> Reference(const vemo_signal::TestSignal &signal, const std::vector<int> &rates_hz)
{
    const int64_t frames = signal.OnsetFrames().back() + signal.BurstFrames() + static_cast<int64_t>(signal.RateHz());
    std::vector<double> rendered(static_cast<size_t>(std::max(signal.LengthFrames(), frames)));
    signal.Render(0, rendered.data(), rendered.size());
    std::vector<float> samples(rendered.begin(), rendered.end());
    for (size_t i = 1; i < rates_hz.size(); ++i) {
        const double ratio = static_cast<double>(rates_hz[i]) / rates_hz[i - 1];
        std::vector<float> out(static_cast<size_t>(std::ceil(static_cast<double>(samples.size()) * ratio)));
        SRC_DATA data{};
        data.data_in = samples.data();
        data.input_frames = static_cast<long>(samples.size());
        data.data_out = out.data();
        data.output_frames = static_cast<long>(out.size());
        data.src_ratio = ratio;
        EXPECT_EQ(src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 1), 0);
        out.resize(static_cast<size_t>(data.output_frames_gen));
        samples = std::move(out);
    }
    return samples;
}

struct Chain {
    const char *name;
    std::vector<int> rates_hz;
    vemo_signal::Shape shape;
    double period_ms;
    double length_ms;  // 0: the shape's default
};

std::ostream &operator<<(std::ostream &out, const Chain &chain) { return out << chain.name; }

class SegmentedResampling : public ::testing::TestWithParam<Chain> {};

TEST_P(SegmentedResampling, EqualsOneConversionOfTheWholeSignal)
{
    const Chain &chain = GetParam();
    vemo_signal::ScheduleOptions schedule;
    schedule.bursts = 6;
    schedule.period_ms = chain.period_ms;
    vemo_signal::ShapeOptions shape;
    shape.shape = chain.shape;
    shape.length_ms = chain.length_ms;
    const vemo_signal::TestSignal signal(vemo_signal::MakeBurstSchedule(schedule), shape, chain.rates_hz.front());
    const std::vector<float> expected = Reference(signal, chain.rates_hz);

    std::unique_ptr<SegmentSource> chained = std::make_unique<BurstSegments>(signal);
    for (size_t i = 1; i < chain.rates_hz.size(); ++i) {
        chained = std::make_unique<ResampledSegments>(std::move(chained), chain.rates_hz[i - 1], chain.rates_hz[i]);
    }
    const std::vector<float> got = ReadAll(std::move(chained), expected.size());
    float worst = 0.0f;
    for (size_t i = 0; i < expected.size(); ++i) {
        worst = std::max(worst, std::fabs(got[i] - expected[i]));
    }
    EXPECT_LT(worst, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, SegmentedResampling,
    ::testing::Values(Chain{"none", {48000}, vemo_signal::Shape::kClick, 1000, 0},
                      Chain{"up_44k1_48k", {44100, 48000}, vemo_signal::Shape::kClick, 1000, 0},
                      Chain{"down_48k_8k", {48000, 8000}, vemo_signal::Shape::kClick, 1000, 0},
                      Chain{"chained", {48000, 44100, 8000, 96000}, vemo_signal::Shape::kClick, 1000, 0},
                      Chain{"tone_down", {96000, 8000}, vemo_signal::Shape::kTone, 300, 0},
                      // 1000 ms bursts every 150 ms overlap: one segment holds them all.
                      Chain{"overlapping", {48000, 44100}, vemo_signal::Shape::kChirp, 150, 1000},
                      // Bursts 1 ms apart at the end of one and the start of the next: the padding merges them.
                      Chain{"padding_merges", {48000, 8000}, vemo_signal::Shape::kTone, 150, 149}),
    [](const auto &param_info) { return std::string(param_info.param.name); });

TEST(SegmentReader, ReportsSilenceBetweenSegments)
{
    vemo_signal::ScheduleOptions schedule;
    schedule.bursts = 2;
    const vemo_signal::TestSignal signal(vemo_signal::MakeBurstSchedule(schedule), vemo_signal::ShapeOptions{}, 1000.0);  // onsets at frames 500, 1500
    SegmentReader reader(std::make_unique<BurstSegments>(signal));
    std::vector<float> out(500);
    EXPECT_FALSE(Sound(reader.Pull(out.data(), 500)));  // frames 0..499
    EXPECT_TRUE(Sound(reader.Pull(out.data(), 10)));    // the first click
    EXPECT_GT(out[0], 0.5f);
    EXPECT_FALSE(Sound(reader.Pull(out.data(), 500)));  // past it
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
}

// The stage plan refuses such rates first; should one get through, the
// reader says so as every other failing piece does, on the thread that
// feeds the stage, instead of throwing there.
TEST(SegmentReader, PassesOnAConversionLibsamplerateRefuses)
{
    vemo_signal::ScheduleOptions schedule;
    schedule.bursts = 2;
    const vemo_signal::TestSignal signal(vemo_signal::MakeBurstSchedule(schedule), vemo_signal::ShapeOptions{},
                                         1000.0);
    SegmentReader reader(std::make_unique<ResampledSegments>(std::make_unique<BurstSegments>(signal), 1000, 768000));
    std::vector<float> out(100);
    const Result<bool> pulled = reader.Pull(out.data(), out.size());
    ASSERT_FALSE(pulled.ok());
    EXPECT_EQ(pulled.error().kind, ErrorKind::kInternal);
    EXPECT_EQ(pulled.error().message, "libsamplerate cannot convert 1000 Hz to 768000 Hz");
}

} // namespace
} // namespace admtool
