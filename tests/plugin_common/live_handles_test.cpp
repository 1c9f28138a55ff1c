// Which io handles the process's probes feed: measurement switched on by a
// probe's first handle, a handle's detectors removed only when its last
// probe leaves, and switched on again for the probes still running.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adm_live_handles.h"
#include "recorded_calls.h"

namespace vemo_test {
namespace {

struct Step {
    char op;  // 'j' join, 'l' leave
    int probe;
    int32_t handle;  // for a join
    std::vector<std::string> calls;
};

struct SequenceCase {
    const char *name;
    std::vector<Step> steps;
};

class LiveHandles : public ::testing::TestWithParam<SequenceCase> {
protected:
    void SetUp() override { TakeCalls(); }
    void TearDown() override
    {
        for (const int &probe : probes_) {
            adm_live_handles_leave(&probe);
        }
    }
    const int probes_[3] = {0, 1, 2};
};

TEST_P(LiveHandles, CallsTheLibraryAsAHostMust)
{
    for (const Step &step : GetParam().steps) {
        const void *probe = &probes_[step.probe];
        if (step.op == 'j') {
            ASSERT_TRUE(adm_live_handles_join(probe, step.handle));
        } else {
            adm_live_handles_leave(probe);
        }
        EXPECT_EQ(TakeCalls(), step.calls) << step.op << " probe " << step.probe;
    }
}

const std::vector<std::string> kNone;
const std::vector<std::string> kEnable = {"enable"};

INSTANTIATE_TEST_SUITE_P(
    Sequences, LiveHandles,
    ::testing::Values(
        SequenceCase{"one_probe", {{'j', 0, 5, kEnable}, {'l', 0, 0, {"disable 5"}}}},
        SequenceCase{"join_again_is_nothing", {{'j', 0, 5, kEnable}, {'j', 0, 5, kNone}, {'l', 0, 0, {"disable 5"}}}},
        SequenceCase{"leave_without_join", {{'l', 0, 0, kNone}}},
        SequenceCase{"two_stages_of_one_handle",
                     {{'j', 0, 5, kEnable}, {'j', 1, 5, kEnable}, {'l', 0, 0, kNone}, {'l', 1, 0, {"disable 5"}}}},
        // The removal may have switched the library off under handle 6's probe.
        SequenceCase{"other_handle_still_running",
                     {{'j', 0, 5, kEnable},
                      {'j', 1, 6, kEnable},
                      {'l', 0, 0, {"disable 5", "enable"}},
                      {'l', 1, 0, {"disable 6"}}}},
        SequenceCase{"probe_with_two_handles",
                     {{'j', 0, 5, kEnable}, {'j', 0, 6, kNone}, {'j', 1, 6, kEnable},
                      {'l', 0, 0, {"disable 5", "enable"}}, {'l', 1, 0, {"disable 6"}}}},
        SequenceCase{"rejoin_after_leaving", {{'j', 0, 5, kEnable}, {'l', 0, 0, {"disable 5"}}, {'j', 0, 5, kEnable}}}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace vemo_test
