// Input made to hurt: stage names that are not UTF-8, sound files with an
// empty data chunk, more channels than the tool takes, a metadata entry
// whose size makes libsndfile's reader loop forever, or another format
// under a name that promises WAV or FLAC, a log with a new stage on every
// line. Each gives a clear result and exit status, and JSON
// stays JSON.
#include <cstdio>
#include <fstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "admtool_runner.h"

namespace admtool_test {
namespace {

std::string Detection(const std::string &tag, int at_ms)
{
    const int ms = 36'000'000 + at_ms;
    return fmt::format("CheckAudioData: find latency measurement signal in {}, Time={:02}:{:02}:{:02}.{:03}+1.25\n", tag,
                       ms / 3'600'000, ms / 60'000 % 60, ms / 1000 % 60, ms % 1000);
}

std::string Written(const std::string &name, const std::string &bytes)
{
    const std::string path = TempPath(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(HostileLog, StageNamesThatAreNotUtf8GiveValidJsonWithTheBytesSpelledOut)
{
    std::string log;
    for (int b = 0; b < 10; ++b) {
        log += Detection("handle=13:ren\xff\xfe", b * 1000) + Detection("handle=13:hal\xc0", b * 1000 + 35);
    }
    const std::string path = Written("not_utf8.log", log);
    const ToolRun run = RunAdmtool({"analyze", "--json", path});
    std::remove(path.c_str());
    EXPECT_EQ(run.exit_status, 0) << run.err;
    const auto report = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << run.out;
    EXPECT_EQ(report["pairs"][0]["from"], "handle=13:ren\\xff\\xfe");
    EXPECT_EQ(report["pairs"][0]["to"], "handle=13:hal\\xc0");
    EXPECT_EQ(report["pairs"][0]["median_ms"], 35.0);
}

TEST(HostileLog, ANewStageOnEveryLineIsReportedStageByStage)
{
    std::string log;
    constexpr int kLines = 2000;
    for (int i = 0; i < kLines; ++i) {
        log += Detection("handle=13:stage" + std::to_string(i), i * 1000);
    }
    const std::string path = Written("a_stage_per_line.log", log);
    int status = -1;
    const auto report = RunAdmtoolJson({"analyze", "--json", path}, status);
    std::remove(path.c_str());
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["detections"], kLines);
    EXPECT_EQ(report["pairs"].size(), size_t{kLines - 1});
}

std::string U32(uint32_t value) { return std::string(reinterpret_cast<const char *>(&value), 4); }
std::string U16(uint16_t value) { return std::string(reinterpret_cast<const char *>(&value), 2); }

// A WAV header, then `chunks_before_data`, then `data_bytes` bytes of 16-bit samples.
std::string Wav(int channels, size_t data_bytes, const std::string &chunks_before_data = "")
{
    const auto block = static_cast<uint16_t>(channels * 2);
    return "RIFF" + U32(static_cast<uint32_t>(36 + chunks_before_data.size() + data_bytes)) + "WAVE" + "fmt " +
           U32(16) + U16(1) + U16(static_cast<uint16_t>(channels)) + U32(48000) + U32(48000u * block) + U16(block) +
           U16(16) + chunks_before_data + "data" + U32(static_cast<uint32_t>(data_bytes)) +
           std::string(data_bytes, '\0');
}

// A LIST chunk of labels whose one entry claims 8 bytes short of 4 GiB:
// libsndfile 1.2's reader of such entries steps back to where it began.
std::string ListWithAnEntryPast2GiB()
{
    const std::string entries = "adtl" + std::string("zzzz") + U32(0xFFFFFFF8) + std::string(16, '\0');
    return "LIST" + U32(static_cast<uint32_t>(entries.size())) + entries;
}

TEST(HostileSoundFile, IsRefusedOrScannedWithTheReason)
{
    struct Case {
        const char *file;
        std::string bytes;
        int exit_status;
        const char *err;  // on stderr, or "" for none
        const char *out;  // on stdout, or ""
    };
    const Case cases[] = {
        // Nothing to read: no burst, and no copy from a buffer that is not there.
        {"empty_data.wav", Wav(2, 0), 1, "", "no detection"},
        {"many_channels.wav", Wav(1024, 1024 * 2 * 4), 1, "has 1024 channels; scan takes files of 1 to 32", ""},
        // Wide frames: the default buffer shrinks to what the library takes.
        {"wide_frames.wav", Wav(32, 32 * 2 * 960), 1, "", "buffers of 240 frames"},
        // The samples are read all the same: the metadata never reaches libsndfile.
        {"list_entry_past_2_gib.wav", Wav(2, 2 * 2 * 960, ListWithAnEntryPast2GiB()), 1, "",
         "2 buffers of 480 frames"},
        {"aiff_named_wav.wav", "FORM" + U32(4) + "AIFF", 1, "is no WAV file", ""},
        {"wav_named_flac.flac", Wav(2, 2 * 2 * 960), 1, "is no FLAC file", ""},
        {"samples_before_format.wav", "RIFF" + U32(12) + "WAVE" + "data" + U32(0), 1,
         "holds its samples before any format chunk", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = Written(c.file, c.bytes);
        const ToolRun run = RunAdmtool({"scan", path});
        std::remove(path.c_str());
        EXPECT_EQ(run.exit_status, c.exit_status) << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
        EXPECT_EQ(run.err.find("internal error"), std::string::npos) << run.err;
    }
}

} // namespace
} // namespace admtool_test
