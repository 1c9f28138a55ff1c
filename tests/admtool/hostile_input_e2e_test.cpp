// Input made to hurt: stage names that are not UTF-8, sound files with an
// empty data chunk, more channels than the tool takes, a metadata entry
// whose size makes libsndfile's reader loop forever, or another format
// under a name that promises WAV or FLAC, a log with a new stage on every
// line. Each gives a clear result and exit status, and JSON
// stays JSON.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "admtool_runner.h"
#include "live_admtool.h"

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

// Stage names a terminal would obey (a clipboard write, a screen clear, a
// carriage return), a NUL, text that ends an XML section, a stray byte.
const std::string kHostileStages[] = {"clip\x1b]52;c;aGk=\x07", "clear\x1b[2J", "cr\r", std::string("nul\0x", 5),
                                      "cdata]]>end", "stray\xff"};

std::string HostileLog()
{
    std::string log;
    for (int b = 0; b < 10; ++b) {
        log += Detection("handle=13:render", b * 1000);
        for (size_t s = 0; s < std::size(kHostileStages); ++s) {
            log += Detection("handle=13:" + kHostileStages[s], b * 1000 + 5 * static_cast<int>(s + 1));
        }
    }
    // Does not parse, so standard error shows it.
    return log + "CheckAudioData: find latency measurement signal in handle=13:\x1b[2J, Time=soon\n";
}

// What a terminal would act on: C0 controls but the line ends, DEL, and C1 controls in UTF-8.
bool HasControlBytes(const std::string &text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool c1 = byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9f;
        if ((byte < 0x20 && byte != '\n') || byte == 0x7f || c1) {
            return true;
        }
    }
    return false;
}

TEST(HostileLog, ControlBytesInStageNamesAreShownSpelledOutInEveryTextOutput)
{
    const std::string path = Written("control_bytes.log", HostileLog());
    for (const std::vector<std::string> &args : {std::vector<std::string>{"analyze", path},
                                                 std::vector<std::string>{"analyze", "--csv", path},
                                                 std::vector<std::string>{"analyze", "--budget",
                                                                          "render->cr\r<=1ms", path}}) {
        SCOPED_TRACE(args[1]);
        const ToolRun run = RunAdmtool(args);
        EXPECT_FALSE(HasControlBytes(run.out)) << run.out;
        EXPECT_FALSE(HasControlBytes(run.err)) << run.err;
        EXPECT_NE(run.out.find("handle=13:clip\\x1b]52;c;aGk=\\x07"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("handle=13:nul\\x00x"), std::string::npos) << run.out;
    }
    LiveAdmtool follow({"analyze", "--follow"});
    follow.WriteInput(HostileLog());
    follow.CloseInput();
    std::string out;
    while (const auto line = follow.ReadLine(std::chrono::steady_clock::now() + std::chrono::seconds(10))) {
        out += *line + "\n";
    }
    EXPECT_EQ(follow.Wait(std::chrono::seconds(5)), 0);
    EXPECT_FALSE(HasControlBytes(out)) << out;
    EXPECT_NE(out.find("handle=13:cr\\x0d"), std::string::npos) << out;
    std::remove(path.c_str());
}

TEST(HostileLog, ControlBytesInTheStagesListedForNoDelayAreSpelledOut)
{
    const std::string path = Written("one_hostile_stage.log", Detection("handle=13:clear\x1b[2J", 0) +
                                                                   Detection("handle=14:clip\x1b]52;c;aGk=\x07", 5));
    const ToolRun run = RunAdmtool({"analyze", path});
    std::remove(path.c_str());
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_FALSE(HasControlBytes(run.err)) << run.err;
    EXPECT_NE(run.err.find("handle 13: clear\\x1b[2J"), std::string::npos) << run.err;
}

bool IsWellFormedXml(const std::string &path)
{
    const std::string command = std::string(PYTHON3_PATH) +
                                " -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' '" + path + "'";
    return std::system(command.c_str()) == 0;
}

TEST(HostileLog, StageNamesOfAnyBytesGiveWellFormedPictures)
{
    const std::string log = Written("pictures.log", HostileLog());
    for (const char *option : {"--plot", "--diagram"}) {
        SCOPED_TRACE(option);
        const std::string svg = TempPath("hostile.svg");
        const ToolRun run = RunAdmtool({"analyze", log, option, svg});
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_TRUE(IsWellFormedXml(svg));
        std::remove(svg.c_str());
    }
    std::remove(log.c_str());
}

TEST(HostileLog, TwoStageNamesNeverReadAlikeInJson)
{
    std::string log;
    for (int b = 0; b < 10; ++b) {
        log += Detection("handle=13:render", b * 1000) + Detection("handle=13:a\xff", b * 1000 + 5) +
               Detection("handle=13:a\\xff", b * 1000 + 10);
    }
    const std::string path = Written("alike.log", log);
    int status = -1;
    const auto report = RunAdmtoolJson({"analyze", "--json", path}, status);
    std::remove(path.c_str());
    ASSERT_EQ(report["pairs"].size(), 2u);
    EXPECT_EQ(report["pairs"][0]["to"], "handle=13:a\\xff");
    EXPECT_EQ(report["pairs"][1]["to"], "handle=13:a\\\\xff");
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
std::string Wav(int channels, size_t data_bytes, const std::string &chunks_before_data = "", uint32_t rate_hz = 48000)
{
    const auto block = static_cast<uint16_t>(channels * 2);
    return "RIFF" + U32(static_cast<uint32_t>(36 + chunks_before_data.size() + data_bytes)) + "WAVE" + "fmt " +
           U32(16) + U16(1) + U16(static_cast<uint16_t>(channels)) + U32(rate_hz) + U32(rate_hz * block) +
           U16(block) + U16(16) + chunks_before_data + "data" + U32(static_cast<uint32_t>(data_bytes)) +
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
        // The rates a raw file may have, and no others.
        {"rate_1_hz.wav", Wav(2, 2 * 2 * 960, "", 1), 1, "is at 1 Hz; scan takes 1000 to 768000 Hz", ""},
        {"rate_2147483647_hz.wav", Wav(2, 2 * 2 * 960, "", 2147483647), 1,
         "is at 2147483647 Hz; scan takes 1000 to 768000 Hz", ""},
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
