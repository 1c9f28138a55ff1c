// The tap's command line: what it measures, and each bad usage refused
// with a message that names it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tap_options.h"

namespace {

// The options point into the words, which live as long as they do.
struct Parsed {
    // Must stay untouched once Parse has run: a change to the vector or its strings, or a copy of
    // the whole struct that outlives its source, would leave the options pointing at the wrong
    // memory.
    std::vector<std::string> words;
    TapOptionsResult result;
    std::string error;
    TapOptions options{};
};

// Fills the caller's object in place, so the words are already where they will stay when the
// parser takes pointers into them.
void Parse(const std::vector<std::string> &words, Parsed &parsed)
{
    parsed.words = words;
    // The program's name takes argv[0] and has to go in before the pointers are gathered, since
    // the insert moves the strings.
    parsed.words.insert(parsed.words.begin(), "vemoadm-pw-tap");
    std::vector<char *> argv;
    for (auto &word : parsed.words) {
        argv.push_back(word.data());
    }
    // Compares characters only: a parser that cuts a word at its '=' or ':' is caught, one that
    // merely reorders the argv pointers is not.
    const std::vector<std::string> before = parsed.words;
    char error[512] = "";
    parsed.result = tap_options_parse(static_cast<int>(argv.size()), argv.data(), &parsed.options, error, sizeof error);
    parsed.error = error;
    EXPECT_EQ(parsed.words, before) << "argv is left as it was";
}

struct StageWanted {
    const char *name;
    const char *node;
    const char *port;  // nullptr: the whole node
};

// The handle and node name are what the parser must end with, defaults included: a row whose words
// give neither expects 0 and "vemoadm-tap".
struct RunCase {
    const char *name;
    std::vector<std::string> words;
    int32_t handle;
    const char *nodeName;
    std::vector<StageWanted> stages;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its
// bytes.
void PrintTo(const RunCase &c, std::ostream *os) { *os << c.name; }

class TapOptionsRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(TapOptionsRun, ReadsWhatToMeasure)
{
    const RunCase &c = GetParam();
    Parsed parsed;
    Parse(c.words, parsed);
    ASSERT_EQ(parsed.result, TAP_OPTIONS_RUN) << parsed.error;
    EXPECT_EQ(parsed.options.io_handle, c.handle);
    EXPECT_STREQ(parsed.options.node_name, c.nodeName);
    // Fatal on purpose, as the loop below indexes the parser's array by the wanted count.
    ASSERT_EQ(parsed.options.stage_count, c.stages.size());
    for (size_t i = 0; i < c.stages.size(); ++i) {
        const TapStage &stage = parsed.options.stages[i];
        EXPECT_STREQ(stage.name, c.stages[i].name);
        EXPECT_STREQ(stage.target.node, c.stages[i].node);
        // EXPECT_STREQ takes two null pointers as equal and null as different from any string, so
        // a whole-node row passes only if the port is really null.
        EXPECT_STREQ(stage.target.port, c.stages[i].port);
    }
    // After a run result the stages belong to the caller, who gives them back here.
    tap_options_release(&parsed.options);
}

// The first '=' splits stage from target, so "a=node=1:p" is stage a on node "node=1", port p.
// After "--" even a word with dashes is a stage, so "--b=n" names stage "--b". Both "--handle 7"
// and "--handle=N" are covered, the latter with the lowest 32-bit value.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, TapOptionsRun,
    ::testing::Values(
        RunCase{"ports", {"in=pw-play:output_FL", "out=effect:output_FL"}, 0, "vemoadm-tap",
                {{"in", "pw-play", "output_FL"}, {"out", "effect", "output_FL"}}},
        RunCase{"whole_node", {"--handle", "7", "sink=bluez_output.00_11", "--name=my-tap"}, 7, "my-tap",
                {{"sink", "bluez_output.00_11", nullptr}}},
        // The last colon splits: a node's name may hold one.
        RunCase{"colon_in_node", {"--handle=-2147483648", "a=node:x:port_1"}, INT32_MIN, "vemoadm-tap",
                {{"a", "node:x", "port_1"}}},
        RunCase{"equals_in_target", {"--", "a=node=1:p", "--b=n"}, 0, "vemoadm-tap",
                {{"a", "node=1", "p"}, {"--b", "n", nullptr}}}),
    [](const auto &row) { return std::string(row.param.name); });

// The handle row 2147483648 is one past the highest 32-bit value. Help is asked for after a valid
// stage in one row, and still wins over running.
TEST(TapOptions, RefusesBadUsageNamingIt)
{
    const struct {
        std::vector<std::string> words;
        TapOptionsResult result;
        const char *error;
    } cases[] = {
        {{}, TAP_OPTIONS_BAD, "nothing to measure"},
        {{"--handle", "7"}, TAP_OPTIONS_BAD, "nothing to measure"},
        {{"in"}, TAP_OPTIONS_BAD, "'in' is not STAGE=TARGET"},
        {{"=node:p"}, TAP_OPTIONS_BAD, "the stage must be one word"},
        {{"a b=node:p"}, TAP_OPTIONS_BAD, "the stage must be one word"},
        {{"a\tb=node:p"}, TAP_OPTIONS_BAD, "the stage must be one word"},
        {{"in="}, TAP_OPTIONS_BAD, "the target must be NODE:PORT or a node name"},
        {{"in=node:"}, TAP_OPTIONS_BAD, "the target must be NODE:PORT or a node name"},
        {{"in=:port"}, TAP_OPTIONS_BAD, "the target must be NODE:PORT or a node name"},
        {{"in=a:p", "in=b:p"}, TAP_OPTIONS_BAD, "stage 'in' is given twice"},
        {{"--handle", "x", "in=a:p"}, TAP_OPTIONS_BAD, "--handle takes an integer from -2147483648 to 2147483647"},
        {{"--handle", "2147483648", "in=a:p"}, TAP_OPTIONS_BAD, "--handle takes an integer"},
        {{"--handle", "7x", "in=a:p"}, TAP_OPTIONS_BAD, "--handle takes an integer"},
        {{"in=a:p", "--handle"}, TAP_OPTIONS_BAD, "--handle takes an integer"},
        {{"--name=", "in=a:p"}, TAP_OPTIONS_BAD, "--name takes a node name"},
        {{"--nme", "x", "in=a:p"}, TAP_OPTIONS_BAD, "unknown option --nme"},
        {{"--handlex=1", "in=a:p"}, TAP_OPTIONS_BAD, "unknown option --handlex=1"},
        {{"in=a:p", "--help"}, TAP_OPTIONS_HELP, ""},
        {{"-h"}, TAP_OPTIONS_HELP, ""},
        {{"--version"}, TAP_OPTIONS_VERSION, ""},
    };
    for (const auto &c : cases) {
        std::string words;
        for (const auto &word : c.words) {
            // Brackets keep the words apart in the trace: "a b=node:p" shows as one word, [a
            // b=node:p], not two.
            words += "[" + word + "]";
        }
        SCOPED_TRACE(words);
        Parsed parsed;
        Parse(c.words, parsed);
        EXPECT_EQ(parsed.result, c.result);
        // A substring is enough, so a row may quote just the telling part of a longer message.
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
        // Rows such as the repeated stage 'in' fail after a good stage was read. The parser has to
        // drop what it gathered itself, as no release is called here.
        EXPECT_EQ(parsed.options.stages, nullptr) << "released";
    }
}

} // namespace
