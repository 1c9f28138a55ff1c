// run() on the audio thread allocates nothing, from the first block on:
// activation has opened the pair's detector and sized its working buffer.
#include <gtest/gtest.h>

#include <string>

#include "allocation_counter.h"
#include "probe_test.h"

namespace vemo_test {
namespace {

struct AllocationCase {
    const char *name;
    Form form;
    int channels;
    size_t blockFrames;
};

class RunAllocation : public ChainProbeTest, public ::testing::WithParamInterface<AllocationCase> {};

TEST_P(RunAllocation, NoneFromTheFirstBlock)
{
    const AllocationCase &c = GetParam();
    HostedProbe probe({c.form, c.channels, 48000, static_cast<uint32_t>(c.blockFrames)});
    ASSERT_TRUE(probe.Valid());
    probe.SetHandle(2);
    probe.Activate();
    std::vector<float> in(c.blockFrames, 0.0f);
    std::vector<float> out(c.blockFrames);
    for (int ch = 0; ch < c.channels; ++ch) {
        probe.ConnectInput(ch, in.data());
        probe.ConnectOutput(ch, out.data());
    }
    uint64_t allocations = 0;
    {
        const AllocationCounter counter;
        for (int block = 0; block < 50; ++block) {
            probe.Run(c.blockFrames - static_cast<size_t>(block % 3));
        }
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0u);
    probe.Deactivate();
}

// Blocks longer than a step of the library's analysis, too.
INSTANTIATE_TEST_SUITE_P(Blocks, RunAllocation,
                         ::testing::Values(AllocationCase{"ladspa_mono_480", Form::kLadspa, 1, 480},
                                           AllocationCase{"ladspa_stereo_8192", Form::kLadspa, 2, 8192},
                                           AllocationCase{"lv2_mono_8192", Form::kLv2, 1, 8192},
                                           AllocationCase{"lv2_stereo_480", Form::kLv2, 2, 480}),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace vemo_test
