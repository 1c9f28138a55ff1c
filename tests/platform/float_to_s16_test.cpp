// Every form of the float conversion gives what the plain decoder gives,
// sample by sample: at every lane of a vector and in the tails, from
// misaligned sources, for the edge values and for many others.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "audio_utils/float_to_s16.h"
#include "sample_decode.h"

namespace {

using vemo_platform::FloatToS16Form;

struct Form {
    const char *name;
    FloatToS16Form convert;
};

std::vector<Form> FormsHere()
{
    const vemo_platform::FloatToS16Forms forms = vemo_platform::FloatToS16FormsHere();
    return {{"dispatched", vemo_platform::ConvertFloatToS16}, {"sse2", forms.sse2}, {"avx2", forms.avx2}};
}

class FloatForms : public ::testing::TestWithParam<Form> {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so the null pointer is never called.
        if (GetParam().convert == nullptr) {
            GTEST_SKIP() << GetParam().name << " is not in this build or on this processor";
        }
    }

    // Converts `values`, placed `misalignment` bytes off an aligned block,
    // and compares each sample with the plain decoder's.
    void ExpectLikePlain(const std::vector<float> &values, size_t misalignment)
    {
        std::vector<uint8_t> in(values.size() * 4 + 64);
        // Moves up to the next 32-byte boundary, then off it by the wanted amount. If the block
        // starts 16 bytes past a boundary, (64 - 16) % 32 adds 16; if it starts on one, nothing is
        // added. At most 31 + 5 bytes are used up, within the 64 spare ones.
        uint8_t *src = in.data() + (64 - reinterpret_cast<uintptr_t>(in.data()) % 32) % 32 + misalignment;
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!values.empty()) {
            std::memcpy(src, values.data(), values.size() * 4);
        }
        // Canaries after the end: nothing past the count is written.
        std::vector<uint8_t> out(values.size() * 2 + 32, 0xA5);
        // Writing from the second byte puts the samples at an odd address, so each run also covers
        // misaligned stores, and it leaves a canary in front.
        GetParam().convert(out.data() + 1, src, static_cast<uint32_t>(values.size()));
        for (size_t i = 0; i < values.size(); ++i) {
            int16_t got = 0;
            std::memcpy(&got, out.data() + 1 + i * 2, 2);
            ASSERT_EQ(got, vemo_platform::DecodeFloat(src + i * 4))
                << "sample " << i << " of " << values.size() << ": " << values[i];
        }
        EXPECT_EQ(out[0], 0xA5);
        for (size_t i = 1 + values.size() * 2; i < out.size(); ++i) {
            ASSERT_EQ(out[i], 0xA5) << "byte " << i << " written past the samples";
        }
    }
};

constexpr float kLsb = 1.0f / 32768;

// Values where vector and plain code could part: NaNs, ties between two steps, both clipping
// limits and subnormals. Scaled by 32768, 65536 becomes 2^31, the first value too large for a
// signed 32-bit integer, while -65536 becomes -2^31, which still fits.
const std::vector<float> kEdges = {
    std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
    std::numeric_limits<float>::signaling_NaN(), std::numeric_limits<float>::infinity(),
    -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
    2.0f, -2.0f, 1.0f, -1.0f, 32766.5f * kLsb, 32766.6f * kLsb, 32767.0f * kLsb, 32767.5f * kLsb,
    -32767.5f * kLsb, -32768.5f * kLsb, -32768.6f * kLsb, -0.0f, 0.0f, 0.5f * kLsb, 1.5f * kLsb, 2.5f * kLsb,
    -2.5f * kLsb, std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
    65536.0f, -65536.0f, 4.0e9f, -4.0e9f};

TEST_P(FloatForms, EdgesAtEveryLane)
{
    // Each edge at each of 16 positions, among ordinary samples.
    for (size_t lane = 0; lane < 16; ++lane) {
        std::vector<float> values;
        for (float edge : kEdges) {
            // Each edge has a block of its own, so it meets the same lane in every block. The
            // neighbours scale to 8192, far from any limit, and show whether an edge spills into
            // other lanes.
            std::vector<float> block(16, 0.25f);
            block[lane] = edge;
            values.insert(values.end(), block.begin(), block.end());
        }
        ExpectLikePlain(values, 0);
    }
}

TEST_P(FloatForms, OddLengthsAndMisalignedSources)
{
    // A fixed seed gives the same samples on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // Goes past full scale on both sides so that some samples clip.
    std::uniform_real_distribution<float> inRange(-1.2f, 1.2f);
    // Lengths just below, at and above 8 and 16 leave tails of different sizes after the full
    // vectors; 0 must write nothing.
    for (size_t length : {0, 1, 7, 8, 9, 15, 16, 17, 31, 33, 100, 3841}) {
        for (size_t misalignment : {0, 1, 2, 3, 5}) {
            SCOPED_TRACE(std::to_string(length) + " samples, " + std::to_string(misalignment) + " bytes off");
            std::vector<float> values(length);
            for (float &v : values) {
                v = inRange(random);
            }
            ExpectLikePlain(values, misalignment);
        }
    }
}

TEST_P(FloatForms, AnyBitPattern)
{
    std::mt19937 random(11);
    std::vector<float> values(1 << 16);
    for (float &v : values) {
        // Random bits rather than random numbers: they also give NaNs with odd payloads,
        // subnormals and huge exponents, which a distribution over a range would hardly produce.
        const auto bits = static_cast<uint32_t>(random());
        std::memcpy(&v, &bits, sizeof v);
    }
    ExpectLikePlain(values, 0);
}

INSTANTIATE_TEST_SUITE_P(Forms, FloatForms, ::testing::ValuesIn(FormsHere()),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
