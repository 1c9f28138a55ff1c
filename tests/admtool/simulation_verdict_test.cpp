// A simulated run is judged per stage pair against the tolerance.
#include "sim/simulation_verdict.h"

#include <gtest/gtest.h>

namespace admtool {
namespace {

// Builds a pair whose per-burst lists all have the length of measured_ms. Bursts are numbered from
// 1 without gaps, so when `bursts` is larger, the missing ones are the last.
SimulatedPair Pair(std::vector<double> measured_ms, std::vector<double> expected_ms, size_t bursts)
{
    SimulatedPair pair;
    pair.from = "handle=13:a";
    pair.to = "handle=13:b";
    pair.configured_ms = 20.0;
    pair.bursts = bursts;
    pair.measured_ms = std::move(measured_ms);
    // Reads pair.measured_ms because the parameter was moved from one line above.
    pair.expected_ms = pair.measured_ms.empty() ? std::vector<double>{} : std::move(expected_ms);
    pair.late_ms.assign(pair.measured_ms.size(), 0.0);
    for (size_t b = 0; b < pair.measured_ms.size(); ++b) {
        pair.burst_numbers.push_back(b + 1);
    }
    return pair;
}

struct VerdictCase {
    const char *name;
    SimulatedPair pair;
    size_t unmatched;
    bool library_error;
    // The pair's own result; `ok` also needs a run without stray lines or library errors, so the
    // two can differ.
    bool within;
    bool ok;
    // The measured minus expected difference that is largest in size, with its sign kept.
    double error_ms;
    double resampling_ms;
};

class Verdict : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(Verdict, JudgesEachPairAndTheRun)
{
    const VerdictCase &c = GetParam();
    MatchedRun run;
    run.pairs = {c.pair};
    run.unmatched = c.unmatched;
    if (c.library_error) {
        run.library_errors.push_back("ADMDetect:invalid input param: stage or cfg or data");
    }
    const SimulationVerdict verdict = JudgeRun(run, 1.01);
    ASSERT_EQ(verdict.pairs.size(), 1u);
    EXPECT_EQ(verdict.pairs[0].within, c.within);
    EXPECT_EQ(verdict.ok, c.ok);
    EXPECT_NEAR(verdict.pairs[0].error_ms, c.error_ms, 1e-9);
    EXPECT_NEAR(verdict.pairs[0].resampling_ms, c.resampling_ms, 1e-9);
}

// "signed_worst" has differences of +1.2 and -1.1 and reports 1.2, over the 1.01 allowed.
// "missing_burst" fails with no error at all, as one of two bursts is absent. "resampling_shift"
// expects 20.5 and 20.7 against 20 configured, a mean shift of 0.6; the measured times are judged
// against those expected values, which leaves -0.1.
INSTANTIATE_TEST_SUITE_P(
    Runs, Verdict,
    ::testing::Values(VerdictCase{"within", Pair({20.5, 19.2}, {20.0, 20.0}, 2), 0, false, true, true, -0.8, 0.0},
                      VerdictCase{"signed_worst", Pair({21.2, 18.9}, {20.0, 20.0}, 2), 0, false, false, false, 1.2, 0.0},
                      VerdictCase{"missing_burst", Pair({20.0}, {20.0}, 2), 0, false, false, false, 0.0, 0.0},
                      VerdictCase{"no_detection", Pair({}, {}, 3), 0, false, false, false, 0.0, 0.0},
                      VerdictCase{"stray_line", Pair({20.0}, {20.0}, 1), 1, false, true, false, 0.0, 0.0},
                      VerdictCase{"library_error", Pair({20.0}, {20.0}, 1), 0, true, true, false, 0.0, 0.0},
                      VerdictCase{"resampling_shift", Pair({20.4, 20.6}, {20.5, 20.7}, 2), 0, false, true, true, -0.1,
                                  0.6}),
    [](const auto &param_info) { return std::string(param_info.param.name); });

} // namespace
} // namespace admtool
