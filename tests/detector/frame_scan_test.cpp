// The vectorised scan must agree with the plain one on every input: odd
// lengths, block edges, offsets that break vector alignment, all channel counts.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "detector/frame_scan.h"

namespace {

using AdmAudioDelayMeasurement::FrameScan;
using AdmAudioDelayMeasurement::ScanFrames;
using AdmAudioDelayMeasurement::ScanFramesReference;

enum class Content {
    Silence,
    InBandNoise,
    SparseClicks,
    FullScaleNegative,
    EqualPeaksAcrossBlocks,
    PeakInLastFrames,  // the buffer's peak among its last frames, which the fast scan's last vector reads twice
    OnlyNegative,      // signal wholly below the band
    Random
};

std::vector<int16_t> Make(Content content, size_t samples, uint64_t channels, std::mt19937 &rng)
{
    std::vector<int16_t> out(samples, 0);
    std::uniform_int_distribution<int> any(INT16_MIN, INT16_MAX);
    std::uniform_int_distribution<int> small(-3, 3);
    for (size_t i = 0; i < samples; ++i) {
        switch (content) {
        case Content::Silence:
            break;
        case Content::InBandNoise:
            out[i] = static_cast<int16_t>(small(rng));
            break;
        case Content::SparseClicks:
            out[i] = rng() % 97 == 0 ? static_cast<int16_t>(any(rng)) : static_cast<int16_t>(small(rng));
            break;
        case Content::FullScaleNegative:
            out[i] = rng() % 5 == 0 ? INT16_MIN : 0;
            break;
        case Content::EqualPeaksAcrossBlocks:
            out[i] = (i / channels) % 50 == 7 ? 1200 : 0;
            break;
        case Content::PeakInLastFrames:
            out[i] = i + 3 * channels >= samples ? static_cast<int16_t>(900 + i % 2) : static_cast<int16_t>(small(rng));
            break;
        case Content::OnlyNegative:
            out[i] = rng() % 13 == 0 ? static_cast<int16_t>(-400 - static_cast<int>(rng() % 300))
                                     : static_cast<int16_t>(small(rng));
            break;
        case Content::Random:
            out[i] = static_cast<int16_t>(any(rng));
            break;
        }
    }
    return out;
}

struct ScanCase {
    Content content;
    int16_t threshold;
};

class FrameScanAgreement : public testing::TestWithParam<ScanCase> {};

TEST_P(FrameScanAgreement, FastScanMatchesReference)
{
    std::mt19937 rng(1234);
    const ScanCase &c = GetParam();
    for (uint64_t channels = 1; channels <= 9; ++channels) {
        for (uint32_t frames : {0u, 1u, 2u, 7u, 8u, 9u, 15u, 17u, 63u, 64u, 65u, 127u, 128u, 129u, 480u, 1001u}) {
            for (size_t offset : {0u, 1u, 3u}) {
                const std::vector<int16_t> data = Make(c.content, offset + frames * channels, channels, rng);
                const int16_t *samples = data.data() + offset;
                const FrameScan fast = ScanFrames(samples, frames, channels, c.threshold);
                const FrameScan plain = ScanFramesReference(samples, frames, channels, c.threshold);
                SCOPED_TRACE(testing::Message() << "channels " << channels << " frames " << frames << " offset "
                                                << offset);
                ASSERT_EQ(fast.hasSignal, plain.hasSignal);
                ASSERT_EQ(fast.peak, plain.peak);
                ASSERT_EQ(fast.peakFrame, plain.peakFrame);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, FrameScanAgreement,
    testing::Values(ScanCase{Content::Silence, 1}, ScanCase{Content::InBandNoise, 1},
                    ScanCase{Content::InBandNoise, 3}, ScanCase{Content::SparseClicks, 3},
                    ScanCase{Content::SparseClicks, 0}, ScanCase{Content::FullScaleNegative, 1},
                    ScanCase{Content::EqualPeaksAcrossBlocks, 1}, ScanCase{Content::Random, 1},
                    ScanCase{Content::Random, 20000}, ScanCase{Content::Random, 32767},
                    ScanCase{Content::PeakInLastFrames, 3}, ScanCase{Content::OnlyNegative, 3},
                    ScanCase{Content::OnlyNegative, 0},
                    // Below zero (only the class interface sets that) the band is empty: every frame is signal.
                    ScanCase{Content::InBandNoise, -1}, ScanCase{Content::Random, -5},
                    ScanCase{Content::Silence, INT16_MIN}));

// Only the class interface can set no channels: then every frame is signal
// and holds nothing, so the peak stays INT16_MIN at frame 0.
TEST(FrameScan, NoChannelsMakesEveryFrameSignalWithoutPeak)
{
    const int16_t sample = 0;
    for (uint32_t frames : {1u, 9u}) {
        const FrameScan fast = ScanFrames(&sample, frames, 0, 1);
        EXPECT_TRUE(fast.hasSignal);
        EXPECT_EQ(fast.peak, INT16_MIN);
        EXPECT_EQ(fast.peakFrame, 0u);
    }
}

} // namespace
