// A run's metrics as OpenMetrics text: what a scraper reads of each family,
// its samples and their labels.
#include "output/openmetrics_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace admtool {
namespace {

// Renders hand-built run metrics to OpenMetrics text and searches it for exact sample lines. Pair
// and HalBudget build the parts, SampleRun joins them into one run, and Text passes a run through
// MetricFamiliesOf and then OpenMetricsText. The device label's value holds quotes, so the label
// sets expected below also depend on escaping. Delays and limits go in as milliseconds and come
// out as seconds.
TEST(OpenMetricsLabelValue, EscapesBackslashQuoteAndLineFeedOnly)
{
    struct Case {
        const char *value;
        const char *quoted;
    };
    // Carriage return, tab and the bytes of a UTF-8 letter must come out unchanged; a line feed
    // becomes a backslash and an n, which keeps a sample on one line.
    const Case cases[] = {
        {"handle=13:render", "handle=13:render"}, {"a\\b", "a\\\\b"},      {"say \"hi\"", "say \\\"hi\\\""},
        {"two\nlines", "two\\nlines"},            {"cr\rtab\t", "cr\rtab\t"}, {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(OpenMetricsLabelValue(c.value), c.quoted) << c.value;
    }
}

PairMetrics Pair(const char *to, std::initializer_list<double> delays_ms, uint64_t missing, std::optional<double> drift)
{
    PairMetrics pair{StageTag{13, "render"}, StageTag{13, to}, {}, missing, drift};
    for (const double ms : delays_ms) {
        pair.delays.Add(ms);
    }
    return pair;
}

BudgetResult HalBudget(double limit_ms, bool met)
{
    const Budget budget{StageName{13, "render"}, StageName{13, "hal"}, limit_ms};
    // The value stays 35.27 whatever the limit, and the verdict is the caller's, not worked out
    // here: a test can fail a 36 ms budget though 35.27 lies below it.
    return BudgetResult{ResolvedBudget{budget, StageTag{13, "render"}, StageTag{13, "hal"}}, 35.27, met};
}

RunMetrics SampleRun()
{
    RunMetrics run;
    // The near pair has a negative delay and no drift, for the samples that must be left out.
    run.pairs = {Pair("hal", {35.27, 35.27}, 1, 1.5e-5), Pair("near", {0.5, -0.5}, 0, std::nullopt)};
    // The stricter limit comes last here and in the middle in the failing case below, so picking
    // by position cannot pass both tests.
    run.budgets = {HalBudget(40, true), HalBudget(36, true)};
    return run;
}

std::string Text(Counting counting, const RunMetrics &run = SampleRun())
{
    return OpenMetricsText(MetricFamiliesOf(run, counting, {{"device", "dut \"1\""}}));
}

TEST(OpenMetricsText, WritesEachPairsDelaysAsAHistogramInSeconds)
{
    const std::string text = Text(Counting::kSnapshot);
    const std::string hal = R"({device="dut \"1\"",from="handle=13:render",to="handle=13:hal"})";
    const std::string near = R"({device="dut \"1\"",from="handle=13:render",to="handle=13:near"})";
    // 35.27 ms is 0.03527 s, above the 0.03 bound and below 0.05, and buckets are cumulative, so
    // the wider ones also read 2. The sum is 2 * 0.03527 = 0.07054. For the near pair, 0.5 ms
    // equals the bound 0.0005, which `le` includes, so the count rises there from 1 to 2. substr
    // drops the closing brace so that `le` can join the labels.
    for (const std::string &line : std::vector<std::string>{
             "# TYPE vemoadm_stage_delay_seconds histogram\n# UNIT vemoadm_stage_delay_seconds seconds\n"
             "# HELP vemoadm_stage_delay_seconds Delay from the stage `from` to the stage `to`",
             "\nvemoadm_stage_delay_seconds_bucket" + hal.substr(0, hal.size() - 1) + R"(,le="0.03"} 0)" + "\n",
             "\nvemoadm_stage_delay_seconds_bucket" + hal.substr(0, hal.size() - 1) + R"(,le="0.05"} 2)" + "\n",
             "\nvemoadm_stage_delay_seconds_bucket" + hal.substr(0, hal.size() - 1) + R"(,le="1.0"} 2)" + "\n",
             "\nvemoadm_stage_delay_seconds_bucket" + hal.substr(0, hal.size() - 1) + R"(,le="+Inf"} 2)" + "\n",
             "\nvemoadm_stage_delay_seconds_count" + hal + " 2\n",
             "\nvemoadm_stage_delay_seconds_sum" + hal + " 0.07054\n",
             // A negative delay goes into the lowest bucket.
             "\nvemoadm_stage_delay_seconds_bucket" + near.substr(0, near.size() - 1) + R"(,le="0.0001"} 1)" + "\n",
             "\nvemoadm_stage_delay_seconds_bucket" + near.substr(0, near.size() - 1) + R"(,le="0.0005"} 2)" + "\n",
             "\nvemoadm_stage_delay_seconds_count" + near + " 2\n",
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    // With a negative observation the sum would be no counter: OpenMetrics leaves it out.
    EXPECT_EQ(text.find("vemoadm_stage_delay_seconds_sum" + near), std::string::npos) << text;
}

TEST(OpenMetricsText, CountsMissingBurstsAsAGaugeOfTheLogOrACounterOfTheRun)
{
    const std::string hal = R"({device="dut \"1\"",from="handle=13:render",to="handle=13:hal"})";
    const std::string snapshot = Text(Counting::kSnapshot);
    // The type line names the family without a suffix; only the counter's sample adds `_total`.
    EXPECT_NE(snapshot.find("# TYPE vemoadm_stage_missing_bursts gauge\n"), std::string::npos) << snapshot;
    EXPECT_NE(snapshot.find("\nvemoadm_stage_missing_bursts" + hal + " 1\n"), std::string::npos) << snapshot;
    const std::string running = Text(Counting::kRunning);
    EXPECT_NE(running.find("# TYPE vemoadm_stage_missing_bursts counter\n"), std::string::npos) << running;
    EXPECT_NE(running.find("\nvemoadm_stage_missing_bursts_total" + hal + " 1\n"), std::string::npos) << running;
}

TEST(OpenMetricsText, WritesDriftAndTheStrictestBudgetOfAPairOnlyWhereThereAreValues)
{
    const std::string text = Text(Counting::kSnapshot);
    const std::string budget = R"({device="dut \"1\"",from="handle=13:render",to="handle=13:hal",statistic="max"})";
    for (const std::string &line : std::vector<std::string>{
             "# TYPE vemoadm_stage_drift_ratio gauge\n# UNIT vemoadm_stage_drift_ratio ratio\n",
             R"(vemoadm_stage_drift_ratio{device="dut \"1\"",from="handle=13:render",to="handle=13:hal"} 1.5e-05)"
             "\n",
             "\nvemoadm_budget_limit_seconds" + budget + " 0.036\n",
             "\nvemoadm_budget_value_seconds" + budget + " 0.03527\n",
             "\nvemoadm_budget_met" + budget + " 1\n",
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    // The search stops before the closing brace, so a drift sample of the near pair fails the test
    // whatever its value.
    EXPECT_EQ(text.find(R"(vemoadm_stage_drift_ratio{device="dut \"1\"",from="handle=13:render",to="handle=13:near")"),
              std::string::npos);
    EXPECT_EQ(text.find("0.04\n"), std::string::npos) << "the 40 ms budget stands behind the 36 ms one";
    // With a shorter text, size() - 6 would wrap around and substr would throw, so this check has
    // to end the test.
    ASSERT_GE(text.size(), 6u);
    EXPECT_EQ(text.substr(text.size() - 6), "# EOF\n");

    // The search below is for the bare prefix, so without budgets even the type and help lines of
    // those families must be absent.
    RunMetrics without_budgets = SampleRun();
    without_budgets.budgets.clear();
    EXPECT_EQ(Text(Counting::kSnapshot, without_budgets).find("vemoadm_budget"), std::string::npos);
}

TEST(OpenMetricsText, FailsTheStrictestBudgetOfAPairWhenAnyFails)
{
    RunMetrics run = SampleRun();
    run.budgets = {HalBudget(36, false), HalBudget(30, false), HalBudget(40, true)};
    const std::string text = Text(Counting::kSnapshot, run);
    // 30 ms is the strictest of the three; the line feed keeps the value 0.03527 from matching.
    EXPECT_NE(text.find("statistic=\"max\"} 0.03\n"), std::string::npos) << text;
    EXPECT_NE(text.find("vemoadm_budget_met{device=\"dut \\\"1\\\"\",from=\"handle=13:render\",to=\"handle=13:hal\","
                        "statistic=\"max\"} 0\n"),
              std::string::npos)
        << text;
}

} // namespace
} // namespace admtool
