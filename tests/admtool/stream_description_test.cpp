// Stream descriptions, compact and JSON, and the checks across a set of them.
#include "sim/stream_description.h"

#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace admtool {
namespace {

// The error is a fragment looked for anywhere in the message, so a case pins the part that names
// the culprit and not the whole wording.
struct TextCase {
    const char *text;
    const char *error;  // empty: parses
};

class StreamText : public ::testing::TestWithParam<TextCase> {};

// One body serves both outcomes: an empty expected error demands success, and any other text
// demands a usage error that contains it.
TEST_P(StreamText, ParsesOrNamesTheOffendingPart)
{
    const auto stream = ParseStreamText(GetParam().text);
    const std::string expected_error = GetParam().error;
    // Passing this line settles which outcome occurred, so the block below runs only for cases
    // that expect an error. The message is read only from a failed result.
    ASSERT_EQ(stream.ok(), expected_error.empty()) << (stream ? "" : stream.error().message);
    if (!stream) {
        EXPECT_EQ(stream.error().kind, ErrorKind::kUsage);
        EXPECT_NE(stream.error().message.find(expected_error), std::string::npos) << stream.error().message;
    }
}

// A bare 0 needs no unit, as in "a=0", while a bare 5 is refused because it could be ms or frames.
// "nanms" and "inff" are a number text followed by a valid unit, so they get past the unit check
// and must be caught as not finite. Values such as 999 for a rate, or 0 and 262145 for a buffer,
// sit just outside what is accepted.
INSTANTIATE_TEST_SUITE_P(
    Texts, StreamText,
    ::testing::Values(TextCase{"13:a=0ms,b=20ms", ""}, TextCase{"13:a=0,b=960f/rate=44100/gain=-6dB", ""},
                      TextCase{"-4:a=0ms,b=1.5ms/format=0x3D000002/buffer=64", ""},
                      TextCase{"x:a=0ms,b=1ms", "with a decimal io handle"},
                      TextCase{"13a=0ms,b=1ms", "with a decimal io handle"},
                      TextCase{"13:a=0ms,b", "stage 'b': expected STAGE=DELAY"},
                      TextCase{"13:a=0ms,=5ms", "expected STAGE=DELAY"},
                      TextCase{"13:a=0ms,b=5", "delay '5' is not a number with a unit"},
                      TextCase{"13:a=0ms,b=-5ms", "delay '-5ms' is negative"},
                      TextCase{"13:a=0ms,b=nanms", "delay 'nanms' is not a finite number"},
                      TextCase{"13:a=0ms,b=inff", "delay 'inff' is not a finite number"},
                      TextCase{"13:a=0ms,b=5ms/gain=50", "gain '50' is not a level from -120dB to 40dB"},
                      TextCase{"13:a=0ms,b=5ms/rate=999", "rate '999' is not a sample rate"},
                      TextCase{"13:a=0ms,b=5ms/buffer=0", "buffer '0' is not a number of frames from 1 to 262144"},
                      TextCase{"13:a=0ms,b=5ms/buffer=262145", "buffer '262145' is not a number of frames from 1 to 262144"},
                      TextCase{"13:a=0ms,b=5ms/format=s12", "format 's12' is not one of"},
                      TextCase{"13:a=0ms,b=5ms/volume=3", "unknown key 'volume'"},
                      TextCase{"13:a=0ms,b=5ms/rate", "'rate' is not KEY=VALUE"}));

TEST(StreamText, ReadsEveryField)
{
    const auto stream = ParseStreamText("21:render=0ms,hal=960f/rate=44100/gain=-6/format=s24/buffer=441");
    ASSERT_TRUE(stream.ok()) << stream.error().message;
    EXPECT_EQ(stream->handle, 21);
    // The size must hold before stages[1] is taken below.
    ASSERT_EQ(stream->stages.size(), 2u);
    const StageDescription &hal = stream->stages[1];
    EXPECT_EQ(hal.name, "hal");
    // The parser keeps the delay as written, 960 with in_frames set, although the same stage gives
    // its rate. At 44100 Hz that is about 21.77 ms, but turning it into ms is left to the planning
    // step.
    EXPECT_DOUBLE_EQ(hal.delay.value, 960.0);
    EXPECT_TRUE(hal.delay.in_frames);
    EXPECT_EQ(hal.rate_hz, 44100);
    EXPECT_DOUBLE_EQ(hal.gain_db, -6.0);
    EXPECT_STREQ(hal.format->name, "s24");
    EXPECT_EQ(hal.buffer_frames, 441);
}

// The name serves twice, in the temporary file's path and as the test's name, so it must be unique
// and hold only letters, digits and underscores.
struct FileCase {
    const char *name;
    const char *content;
    const char *error;  // empty: parses
};

class StreamFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(StreamFile, ReadsOrSaysWhere)
{
    const std::string path = ::testing::TempDir() + "stream_file_" + GetParam().name + ".json";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before ReadStreamFile opens it.
    std::ofstream(path) << GetParam().content;
    const auto streams = ReadStreamFile(path);
    // Removed before the first assertion, so a failing case leaves no file behind.
    std::remove(path.c_str());
    const std::string expected_error = GetParam().error;
    ASSERT_EQ(streams.ok(), expected_error.empty()) << (streams ? "" : streams.error().message);
    if (!streams) {
        // Read but not understood: the description is at fault, not the file.
        EXPECT_EQ(streams.error().kind, ErrorKind::kUsage);
        EXPECT_NE(streams.error().message.find(expected_error), std::string::npos) << streams.error().message;
    }
}

// An empty list of streams is accepted, while a stream without a handle is not. Errors carry the
// path to the element, counted from 0, as in streams[0].stages[0]. The key "delay" is refused
// because JSON puts the unit in the key, delay_ms or delay_frames. 33 channels is the first count
// above the limit.
INSTANTIATE_TEST_SUITE_P(
    Files, StreamFile,
    ::testing::Values(
        FileCase{"good", R"({"streams": [{"handle": 13, "channels": 1, "stages": [{"name": "a", "delay_ms": 0},
                 {"name": "b", "delay_frames": 480, "rate_hz": 44100, "format": "f32", "gain_db": -3}]}]})",
                 ""},
        FileCase{"empty", R"({"streams": []})", ""}, FileCase{"not_json", "streams", "expected JSON"},
        FileCase{"no_handle", R"({"streams": [{"stages": []}]})", "streams[0] needs an integer \"handle\""},
        FileCase{"channels", R"({"streams": [{"handle": 1, "channels": 33, "stages": []}]})",
                 "streams[0].channels must be 1 to 32"},
        FileCase{"unknown_key", R"({"streams": [{"handle": 1, "stages": [{"name": "a", "delay": 3}]}]})",
                 "streams[0].stages[0]: \"delay\": 3 is not a known key"}),
    [](const auto &param_info) { return std::string(param_info.param.name); });

TEST(StreamFile, AFileThatCannotBeOpenedIsAnInputError)
{
    // Nothing was read here, so the kind is kInput, unlike the kUsage of a file that opens but
    // holds a bad description.
    const auto streams = ReadStreamFile("/no/such/chain.json");
    ASSERT_FALSE(streams.ok());
    EXPECT_EQ(streams.error().kind, ErrorKind::kInput);
}

struct CheckCase {
    std::vector<const char *> streams;
    const char *problem;  // empty: sound
};

class StreamCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(StreamCheck, FindsWhatNoStageShowsAlone)
{
    std::vector<StreamDescription> streams;
    for (const char *text : GetParam().streams) {
        // Dereferenced without a check, so each text in the table must parse on its own; only the
        // set may be unsound.
        streams.push_back(*ParseStreamText(text));
    }
    const Status checked = CheckStreams(streams);
    if (std::string(GetParam().problem).empty()) {
        EXPECT_TRUE(checked.ok()) << checked.error().message;
    } else {
        ASSERT_FALSE(checked.ok());
        EXPECT_NE(checked.error().message.find(GetParam().problem), std::string::npos) << checked.error().message;
    }
}

// Handles 13 and 14 both use stages a and b, which is sound: stage names need to differ only
// within one stream. The repeated handle comes with different stage names, so the handle alone
// causes the refusal. A single stage, or a first stage at 2 ms, parses but fails here.
INSTANTIATE_TEST_SUITE_P(
    Sets, StreamCheck,
    ::testing::Values(CheckCase{{"13:a=0ms,b=1ms", "14:a=0ms,b=1ms"}, ""},
                      CheckCase{{"13:a=0ms,b=1ms", "13:c=0ms,d=1ms"}, "io handle 13 is described twice"},
                      CheckCase{{"13:a=0ms"}, "at least two stages"},
                      CheckCase{{"13:a=0ms,a=1ms"}, "stage 'a' appears twice"},
                      CheckCase{{"13:a=2ms,b=5ms"}, "its delay must be 0"}));

} // namespace
} // namespace admtool
