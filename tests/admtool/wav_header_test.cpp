// A WAV too large for its 32-bit sizes is written as RF64, and the length a
// WAV or RF64 header declares is read back, cut file or not: a cut copy is
// told from a complete one by that length alone.
#include "audio/wav_header.h"

#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/sound_file_writer.h"

namespace admtool {
namespace {

struct MajorFormatCase {
    Container container;
    uint64_t sample_bytes;
    int major_format;
};

class MajorFormat : public ::testing::TestWithParam<MajorFormatCase> {};

TEST_P(MajorFormat, IsRf64OnlyForAWavPastItsSizeFields)
{
    EXPECT_EQ(SndfileMajorFormat(GetParam().container, GetParam().sample_bytes), GetParam().major_format);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, MajorFormat,
    ::testing::Values(MajorFormatCase{Container::kWav, 1000, SF_FORMAT_WAV},
                      MajorFormatCase{Container::kWav, kLargestWavSampleBytes, SF_FORMAT_WAV},
                      MajorFormatCase{Container::kWav, kLargestWavSampleBytes + 1, SF_FORMAT_RF64},
                      // 23000 one-second bursts of 48 kHz stereo s16.
                      MajorFormatCase{Container::kWav, 4'416'000'000, SF_FORMAT_RF64},
                      MajorFormatCase{Container::kFlac, 4'416'000'000, SF_FORMAT_FLAC}));

struct DeclaredCase {
    const char *name;
    int major_format;
};

class DeclaredFrames : public ::testing::TestWithParam<DeclaredCase> {};

TEST_P(DeclaredFrames, AreTheHeadersEvenWhenTheFileIsCut)
{
    constexpr sf_count_t kFrames = 10'000;
    const std::string path = ::testing::TempDir() + "declared_" + GetParam().name + ".wav";
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = GetParam().major_format | SF_FORMAT_PCM_24;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    const std::vector<int> samples(static_cast<size_t>(kFrames) * 2, 1 << 20);
    ASSERT_EQ(sf_writef_int(file, samples.data(), kFrames), kFrames);
    ASSERT_EQ(sf_close(file), 0);

    EXPECT_EQ(WavDeclaredFrames(path), std::optional<uint64_t>(kFrames));
    ASSERT_EQ(truncate(path.c_str(), 20'000), 0);
    EXPECT_EQ(WavDeclaredFrames(path), std::optional<uint64_t>(kFrames));
    ASSERT_EQ(truncate(path.c_str(), 8), 0);
    EXPECT_EQ(WavDeclaredFrames(path), std::nullopt);
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Containers, DeclaredFrames,
                         ::testing::Values(DeclaredCase{"wav", SF_FORMAT_WAV}, DeclaredCase{"rf64", SF_FORMAT_RF64}),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

} // namespace
} // namespace admtool
