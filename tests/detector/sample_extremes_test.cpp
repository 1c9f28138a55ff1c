// The vectorised highest-and-lowest pass must agree with the plain loop:
// every length around the vector width and its double, every start
// alignment, and each extreme at every position, the last vector's overlap
// included.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "detector/sample_extremes.h"

namespace {

using AdmAudioDelayMeasurement::FindSampleExtremes;
using AdmAudioDelayMeasurement::SampleExtremes;
using AdmAudioDelayMeasurement::SampleExtremesReference;

// The buffer is filled with background; high and lowest are then planted at mirrored positions.
struct ExtremesCase {
    const char *name;
    int16_t background;
    int16_t high;
    int16_t lowest;
};

class SampleExtremesAgreement : public testing::TestWithParam<ExtremesCase> {};

// An ASSERT here returns from this helper alone, so the caller's loops carry on after a mismatch;
// the caller's SCOPED_TRACE messages tell which buffer it was.
void ExpectSame(const int16_t *samples, uint32_t count)
{
    const SampleExtremes fast = FindSampleExtremes(samples, count);
    const SampleExtremes plain = SampleExtremesReference(samples, count);
    ASSERT_EQ(fast.high, plain.high);
    ASSERT_EQ(fast.lowest, plain.lowest);
}

TEST_P(SampleExtremesAgreement, MatchesReferenceAtEveryPositionLengthAndOffset)
{
    const ExtremesCase &c = GetParam();
    for (uint32_t count = 0; count <= 49; ++count) {
        // Each step moves the start by two bytes, so eight offsets cover every 16-bit position
        // within 16 bytes.
        for (size_t offset = 0; offset < 8; ++offset) {
            // Sized to end exactly at the last sample, so a read past count leaves the vector's
            // elements.
            std::vector<int16_t> data(offset + count, c.background);
            int16_t *samples = data.data() + offset;
            SCOPED_TRACE(testing::Message() << "count " << count << " offset " << offset);
            ExpectSame(samples, count);
            for (uint32_t at = 0; at < count; ++at) {
                samples[at] = c.high;
                // Written second, so where the two positions meet in the middle of an odd length
                // the lowest value wins: with count 5 and at 2, index 2 holds lowest and no high
                // is present.
                samples[count - 1 - at] = c.lowest;
                SCOPED_TRACE(testing::Message() << "high at " << at);
                ExpectSame(samples, count);
                // Puts the background back so the next round again holds one planted pair.
                samples[at] = c.background;
                samples[count - 1 - at] = c.background;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Values, SampleExtremesAgreement,
                         testing::Values(ExtremesCase{"Click", 0, 12000, -9000},
                                         ExtremesCase{"FullScale", 0, INT16_MAX, INT16_MIN},
                                         // Extremes that the starting values of a pass would hide if it kept them.
                                         ExtremesCase{"AllLowest", INT16_MIN, INT16_MIN, INT16_MIN},
                                         ExtremesCase{"AllHighest", INT16_MAX, INT16_MAX, INT16_MAX},
                                         ExtremesCase{"NegativeOnly", -300, -2, -301}),
                         [](const testing::TestParamInfo<ExtremesCase> &param) { return param.param.name; });

// The pointer is valid and the sample is 5, so a pass that read it despite the zero count would
// return 5 instead of the starting values.
TEST(SampleExtremes, NoSamplesGiveTheStartingValues)
{
    const int16_t sample = 5;
    const SampleExtremes e = FindSampleExtremes(&sample, 0);
    EXPECT_EQ(e.high, INT16_MIN);
    EXPECT_EQ(e.lowest, INT16_MAX);
}

} // namespace
