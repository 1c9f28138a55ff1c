// The vectorised search for a sample value must agree with the plain loop:
// every length around the vector width, every start alignment, the value at
// every position, repeated, or absent.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "detector/first_occurrence.h"

namespace {

using AdmAudioDelayMeasurement::FirstOccurrence;
using AdmAudioDelayMeasurement::FirstOccurrenceReference;

struct SearchCase {
    const char *name;
    int16_t value;
    int16_t background;
};

class FirstOccurrenceAgreement : public testing::TestWithParam<SearchCase> {};

TEST_P(FirstOccurrenceAgreement, MatchesReferenceAtEveryPositionLengthAndOffset)
{
    const SearchCase &c = GetParam();
    for (uint32_t count = 0; count <= 41; ++count) {
        for (size_t offset = 0; offset < 8; ++offset) {
            std::vector<int16_t> data(offset + count, c.background);
            int16_t *samples = data.data() + offset;
            SCOPED_TRACE(testing::Message() << "count " << count << " offset " << offset);
            ASSERT_EQ(FirstOccurrence(samples, count, c.value), FirstOccurrenceReference(samples, count, c.value));
            for (uint32_t at = 0; at < count; ++at) {
                samples[at] = c.value;
                ASSERT_EQ(FirstOccurrence(samples, count, c.value), at) << "at " << at;
                // A later repeat never moves the answer.
                if (at + 9 < count) {
                    samples[at + 9] = c.value;
                    ASSERT_EQ(FirstOccurrence(samples, count, c.value), at) << "at " << at;
                    samples[at + 9] = c.background;
                }
                samples[at] = c.background;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Values, FirstOccurrenceAgreement,
                         testing::Values(SearchCase{"Positive", 12000, 0}, SearchCase{"Highest", INT16_MAX, -1},
                                         SearchCase{"Lowest", INT16_MIN, INT16_MAX},
                                         // A value that differs from the background only in its high byte.
                                         SearchCase{"HighByteOnly", 0x0100, 0x0000},
                                         SearchCase{"LowByteOnly", 0x0001, 0x0101}),
                         [](const testing::TestParamInfo<SearchCase> &param) { return param.param.name; });

TEST(FirstOccurrence, AbsentValueGivesTheCount)
{
    const std::vector<int16_t> samples(37, 5);
    EXPECT_EQ(FirstOccurrence(samples.data(), 37, 6), 37u);
    EXPECT_EQ(FirstOccurrence(samples.data(), 0, 5), 0u);
}

} // namespace
