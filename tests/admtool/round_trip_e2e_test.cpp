// `admtool signal` writes a file, `admtool scan` runs it through the
// detector: every burst must be found at the frame and level signal says.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admtool_runner.h"

namespace admtool_test {
namespace {

// One combination of container, sample format and stream layout. The name becomes part of both the
// test name and the temporary file name, so it has to be unique and hold only letters, digits and
// underscores.
struct RoundTrip {
    std::string name;
    std::string file;    // extension picks the container
    std::string format;  // for raw files also passed to scan
    int rate_hz;
    int channels;
    int buffer_frames;
    std::vector<std::string> signal_extra;
};

// GoogleTest prints a parameter through this operator, so a failure shows the name of the trip.
std::ostream &operator<<(std::ostream &out, const RoundTrip &trip) { return out << trip.name; }

class SignalScanRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// What signal reports about its bursts is the expectation for what scan finds in the same file, so
// no frame or level is written down here.
TEST_P(SignalScanRoundTrip, ScanFindsEveryBurstWhereSignalPutIt)
{
    const RoundTrip &trip = GetParam();
    const std::string path = TempPath(trip.name + "_" + trip.file);
    std::vector<std::string> signal_args{"signal", path, "--json", "--bursts", "4", "--format", trip.format,
                                         "--rate", std::to_string(trip.rate_hz), "--channels", std::to_string(trip.channels)};
    signal_args.insert(signal_args.end(), trip.signal_extra.begin(), trip.signal_extra.end());
    int status = -1;
    const auto written = RunAdmtoolJson(signal_args, status);
    ASSERT_EQ(status, 0);

    std::vector<std::string> scan_args{"scan", path, "--json", "--buffer", std::to_string(trip.buffer_frames)};
    // A raw file has no header, so scan must be told its format, rate and channels. For the other
    // containers these options are left out, and the checks below show that scan took them from
    // the file.
    if (trip.file.find(".raw") != std::string::npos) {
        scan_args.insert(scan_args.end(), {"--format", trip.format, "--rate", std::to_string(trip.rate_hz),
                                           "--channels", std::to_string(trip.channels)});
    }
    const auto scanned = RunAdmtoolJson(scan_args, status);
    std::remove(path.c_str());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(scanned["rate_hz"], trip.rate_hz);
    EXPECT_EQ(scanned["channels"], trip.channels);
    if (trip.file.find(".raw") == std::string::npos) {
        // Named for what the file holds, handed over in the host format nearest to it.
        EXPECT_EQ(scanned["file_format"], trip.format);
        // The container trips use five formats: f32 stays f32, s16 and u8 are handed over as s16,
        // and s24 and s32 as s32.
        const std::string handed = trip.format == "f32" ? "f32" : trip.format == "s16" || trip.format == "u8" ? "s16" : "s32";
        EXPECT_EQ(scanned["format"], handed);
    }
    // Equal counts keep the index into both lists valid, and a missed or extra burst ends the test
    // here.
    ASSERT_EQ(scanned["bursts"].size(), written["bursts"].size());
    for (size_t i = 0; i < written["bursts"].size(); ++i) {
        SCOPED_TRACE("burst " + std::to_string(i + 1));
        const auto &w = written["bursts"][i];
        const auto &s = scanned["bursts"][i];
        EXPECT_EQ(s["peak_frame"], w["peak_frame"]);
        EXPECT_EQ(s["peak"], w["peak"]);
        // The buffer number and the offset in it must lead back to the absolute frame. With
        // buffers of 480, a peak at frame 24010 would be buffer 50 and offset 10.
        EXPECT_EQ(s["buffer"].get<int64_t>() * trip.buffer_frames + s["frame_in_buffer"].get<int64_t>(),
                  w["peak_frame"].get<int64_t>());
    }
}

std::vector<RoundTrip> Trips()
{
    std::vector<RoundTrip> trips;
    // The first text goes into the test name and the second to the command line. They differ where
    // the format has a character that a test name cannot hold, such as the dot in q8.24.
    const std::vector<std::pair<std::string, std::string>> raw_formats = {
        {"s16", "s16"},        {"u8", "u8"},         {"s32", "s32"},
        {"q8_24", "q8.24"},    {"f32", "f32"},       {"s24", "s24"},
        {"iec61937", "iec61937"}, {"3d01", "0x3D000001"}, {"3d02", "0x3D000002"},
        {"3d03", "0x3D000003"}, {"3d04", "0x3D000004"},
    };
    int variant = 0;
    for (const auto &[name, format] : raw_formats) {
        // Rates, channel counts and buffer sizes rotate over the formats.
        const int rates[] = {48000, 8000, 44100, 96000};
        const int buffers[] = {480, 64, 441, 1000};
        // Rate and buffer size share one index and repeat after 4 formats, the channel count after
        // 3. A combination would thus recur after 12, and the 11 raw formats all get different
        // ones. The fifth, f32, has 48000 Hz, 2 channels and buffers of 480.
        trips.push_back({"raw_" + name, "signal.raw", format, rates[variant % 4], 1 + variant % 3,
                         buffers[variant % 4], {}});
        ++variant;
    }
    for (const std::string format : {"s16", "u8", "s24", "s32", "f32"}) {
        trips.push_back({"wav_" + format, "signal.wav", format, 48000, 2, 480, {}});
    }
    // FLAC stores integer samples, so there is no f32 trip here.
    for (const std::string format : {"s16", "s24"}) {
        trips.push_back({"flac_" + format, "signal.flac", format, 44100, 2, 441, {}});
    }
    trips.push_back({"tone", "signal.wav", "s16", 16000, 1, 160, {"--shape", "tone"}});
    trips.push_back({"chirp_pattern", "signal.wav", "f32", 48000, 2, 256, {"--shape", "chirp", "--pattern", "3"}});
    // At -60 dBFS the peak is a thousandth of full scale, about 33 on a 16-bit scale, so this trip
    // covers detection close to silence.
    trips.push_back({"quiet_click", "signal.raw", "s24", 48000, 2, 480, {"--level", "-60"}});
    return trips;
}

// The lambda names the tests after their trips; by default they would just be numbered.
INSTANTIATE_TEST_SUITE_P(Formats, SignalScanRoundTrip, ::testing::ValuesIn(Trips()),
                         [](const auto &param_info) { return param_info.param.name; });

// Both scans read the same file, so the threshold alone decides. The peak of 328 is a hundredth of
// 32768: it stays below 400, which gives exit status 1, and passes 300, which gives 0.
TEST(Scan, SaysNoDetectionWhenTheThresholdSwallowsTheSignal)
{
    const std::string path = TempPath("quiet.wav");
    ASSERT_EQ(RunAdmtool({"signal", path, "--bursts", "2", "--level", "-40"}).exit_status, 0);
    // -40 dBFS peaks at 328.
    const ToolRun hidden = RunAdmtool({"scan", path, "--threshold", "400"});
    EXPECT_EQ(hidden.exit_status, 1);
    EXPECT_NE(hidden.out.find("no detection"), std::string::npos) << hidden.out;
    EXPECT_EQ(RunAdmtool({"scan", path, "--threshold", "300"}).exit_status, 0);
    std::remove(path.c_str());
}

} // namespace
} // namespace admtool_test
