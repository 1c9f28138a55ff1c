// The analysis as the command line runs it, called directly: logs in,
// report or error out.
#include "analysis/log_report.h"

#include <string>

#include <gtest/gtest.h>

namespace admtool {
namespace {

std::string Fixture(const std::string &name) { return std::string(FIXTURES_DIR) + "/" + name; }

// Handle 13 has three stages and gives two pairs, both from render; there is no mixer to hal pair.
// Handle 21 gives one. Stages of different handles are never paired here, though both streams have
// a render and a hal.
TEST(AnalyseLogs, ReportsEachStreamsPairsFromItsEarliestStage)
{
    const auto report = AnalyseLogs({Fixture("normal.log")}, {});
    ASSERT_TRUE(report.ok()) << report.error().message;
    // The loop below indexes three pairs, so a wrong size has to end the test here.
    ASSERT_EQ(report->pairs.size(), 3u);
    const struct {
        const char *from;
        const char *to;
        double median_ms;
    } expected[] = {{"handle=13:render", "handle=13:mixer", 20.65},
                    {"handle=13:render", "handle=13:hal", 35.27},
                    {"handle=21:render", "handle=21:hal", 42.355}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(report->pairs[i].from.Text(), expected[i].from);
        EXPECT_EQ(report->pairs[i].to.Text(), expected[i].to);
        EXPECT_NEAR(report->pairs[i].stats.median_ms, expected[i].median_ms, 1e-6);  // instants of 36e6 ms leave about 1e-8 ms
        EXPECT_EQ(report->pairs[i].stats.count, 8u);
        EXPECT_TRUE(report->pairs[i].from_reference);
    }
    // Passed takes the reason for a missing delay along with the report; a report with delays in
    // it is to pass.
    EXPECT_TRUE(Passed(*report, WhyNoDelay(*report)));
}

// Both files together give one pair with 20 delays and one step in its trend.
TEST(AnalyseLogs, ReadsFilesInOrderAsOneLog)
{
    const auto report = AnalyseLogs({Fixture("route_change_1.log"), Fixture("route_change_2.log")}, {});
    ASSERT_TRUE(report.ok()) << report.error().message;
    ASSERT_EQ(report->pairs.size(), 1u);
    EXPECT_EQ(report->pairs[0].stats.count, 20u);
    ASSERT_EQ(report->pairs[0].trend.steps.size(), 1u);
    // A step holds an index into the pair's delays, not a burst number, so it is looked up in
    // burst_numbers before it is compared with burst 11.
    EXPECT_EQ(report->pairs[0].burst_numbers[report->pairs[0].trend.steps[0].index], 11u);
}

// The kind tells a fault in what was read (kInput) from one in what was asked (kUsage). A stage
// that --ref names but the log lacks counts as input, since only the log shows that it is missing.
TEST(AnalyseLogs, SaysWhatKindOfFailureItIs)
{
    struct Case {
        const char *name;
        std::string log;
        AnalysisRequest request;
        ErrorKind kind;
        const char *message;
    };
    AnalysisRequest unknown_ref;
    unknown_ref.references = {StageTag{13, "dsp"}};
    AnalysisRequest ambiguous;
    // The budget names no io handle. In normal.log both 13 and 21 have render and hal, so it fits
    // two streams and is refused instead of being applied to one of them.
    ambiguous.budgets = {*ParseBudget("render->hal<=40ms")};
    const Case cases[] = {
        {"missing file", Fixture("no_such.log"), {}, ErrorKind::kInput, "cannot read"},
        {"reference no detection names", Fixture("normal.log"), unknown_ref, ErrorKind::kInput,
         "--ref handle=13:dsp: no detection of that stage"},
        {"budget stages in two streams", Fixture("normal.log"), ambiguous, ErrorKind::kUsage, "2 io handles have both"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto report = AnalyseLogs({c.log}, c.request);
        ASSERT_FALSE(report.ok());
        EXPECT_EQ(report.error().kind, c.kind);
        EXPECT_NE(report.error().message.find(c.message), std::string::npos) << report.error().message;
    }
}

// A log without a delay is still read successfully: the report is ok, and the cause comes from
// WhyNoDelay as text.
TEST(WhyNoDelay, NamesTheUsualCause)
{
    // The rows go from no sign of measurement, through measurement on without a detection, to
    // detections that make no delay. In one_stage_per_handle.log render belongs to handle 13 and
    // hal to 21, and a pair needs two stages of one handle. In unpaced.log the stages do pair up,
    // but all 38 intervals are shorter than 100 ms, so the delays mean nothing.
    const struct {
        const char *log;
        const char *why;
    } cases[] = {
        {"measurement_off.log", "measurement was off, or the log starts after it was switched on. The library "
                                "measures only from its host's EnableADM call made while the system parameter "
                                "audio.latencymeas.debug is 1 (on a development host: a line "
                                "audio.latencymeas.debug=1 in the file named by ADM_PROPERTY_FILE)"},
        {"no_detection.log", "though measurement was switched on (1 line \"enable AudioDelayMeasurement\"): the test "
                             "signal did not reach the probes, or it stayed within the zero threshold"},
        {"empty.log", "no detection line in the input (0 lines read), and no line says measurement was switched on"},
        {"one_stage_per_handle.log", "stages seen:\n  handle 13: render\n  handle 21: hal"},
        // ALSA's null device: every burst through at once, 0 ms between the stages.
        {"unpaced.log", "no delay can be measured: the audio was not paced in real time, so every burst passed the "
                        "stages at once (handle 7: 38 of 38 intervals between one stage's detections shorter than "
                        "100 ms)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.log);
        const auto report = AnalyseLogs({Fixture(c.log)}, {});
        ASSERT_TRUE(report.ok());
        const auto why = WhyNoDelay(*report);
        ASSERT_TRUE(why.has_value());
        // Only a piece is matched, as the full text may say more around it.
        EXPECT_NE(why->find(c.why), std::string::npos) << *why;
        // Having a reason is enough to make the run fail, even where the report itself came back
        // ok.
        EXPECT_FALSE(Passed(*report, why));
    }
}

} // namespace
} // namespace admtool
