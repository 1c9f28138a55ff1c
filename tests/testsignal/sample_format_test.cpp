// The simulator predicts where the detector finds a peak from its own model
// of the host's 16-bit conversion; that model must agree with the platform's.
#include "sample_format.h"

#include <cmath>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "audio_format_convert.h"
#include "detector/accepted_formats.h"

namespace vemo_signal {
namespace {

TEST(SampleFormat, SixteenBitViewMatchesThePlatformConversion)
{
    std::vector<double> values;
    for (int i = -1100; i <= 1100; ++i) {
        values.push_back(i / 1000.0);  // beyond full scale too
    }
    for (const double v : {1e-9, -1e-9, 0.5 / 32768, -0.5 / 32768, 1.5 / 32768, 32767.5 / 32768, std::nan("")}) {
        values.push_back(v);
    }
    for (const auto &format : SampleFormats()) {
        SCOPED_TRACE(format.name);
        std::vector<uint8_t> bytes(values.size() * format.bytes);
        for (size_t i = 0; i < values.size(); ++i) {
            format.encode(values[i], bytes.data() + i * format.bytes);
        }
        std::vector<int16_t> platform(values.size());
        ASSERT_EQ(memcpy_by_audio_format(platform.data(), static_cast<uint32_t>(platform.size() * 2), 1, bytes.data(),
                                         format.code, static_cast<uint32_t>(values.size())),
                  0);
        for (size_t i = 0; i < values.size(); ++i) {
            ASSERT_EQ(format.to_s16(bytes.data() + i * format.bytes), platform[i]) << "value " << values[i];
        }
    }
}

TEST(SampleFormat, EncodesFullScaleAndSaturates)
{
    struct Case {
        const char *name;
        double value;
        int16_t s16;
    };
    const Case cases[] = {{"s16", 0.5, 16384}, {"s16", 1.0, 32767}, {"s16", -1.0, -32768}, {"s16", 7.0, 32767},
                          {"u8", 0.5, 16384},  {"u8", -2.0, -32768}, {"s24", 0.25, 8192}, {"s32", -0.5, -16384},
                          {"q8.24", 2.0, 32767}, {"f32", -0.75, -24576}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
        const SampleFormat *format = FindSampleFormat(c.name);
        ASSERT_NE(format, nullptr);
        uint8_t bytes[4];
        format->encode(c.value, bytes);
        EXPECT_EQ(format->to_s16(bytes), c.s16);
    }
}

TEST(SampleFormat, CoversExactlyTheFormatsTheLibraryAccepts)
{
    ASSERT_EQ(SampleFormats().size(), std::size(AdmAudioDelayMeasurement::kFormatCodes));
    for (const int32_t accepted : AdmAudioDelayMeasurement::kFormatCodes) {
        const SampleFormat *format = FindSampleFormat(accepted);
        ASSERT_NE(format, nullptr) << accepted;
        EXPECT_EQ(format->bytes, AdmAudioDelayMeasurement::BytesPerSample(accepted));
    }
}

TEST(FindSampleFormat, ByNameOrCode)
{
    EXPECT_EQ(FindSampleFormat("s24")->code, 6);
    EXPECT_EQ(FindSampleFormat("6")->code, 6);
    EXPECT_EQ(FindSampleFormat("0x3D000002")->bytes, 3u);
    EXPECT_EQ(FindSampleFormat("0x0d000000")->name, std::string("iec61937"));
    EXPECT_EQ(FindSampleFormat("7"), nullptr);
    EXPECT_EQ(FindSampleFormat("0x"), nullptr);
    EXPECT_EQ(FindSampleFormat("s12"), nullptr);
    EXPECT_EQ(FindSampleFormat("1x"), nullptr);
}

} // namespace
} // namespace vemo_signal
