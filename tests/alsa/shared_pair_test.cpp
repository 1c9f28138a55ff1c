// Two probes of one process feeding the same (handle, stage) pair at once
// would mix two streams in one detector: the second to be set up says so.
// Unnamed probes, defined inline, all default to the stage "admprobe".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probe_pcm.h"

namespace vemo_test {
namespace {

struct PairCase {
    const char *name;
    const char *config;  // pcm.first and pcm.second, each set up and played
    size_t warnings;
};

class SharedPair : public ProbeTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(SharedPair, IsSaidByTheSecondProbeSetUp)
{
    const std::string config = ProbeConfig(std::string(GetParam().config) + "pcm.sink { type null }\n");
    const StreamParams params;
    Pcm first;
    Pcm second;
    ASSERT_EQ(first.Open(config, "first"), 0) << testing::PrintToString(alsa_.Take());
    ASSERT_EQ(second.Open(config, "second"), 0) << testing::PrintToString(alsa_.Take());
    ASSERT_EQ(SetParams(first.Get(), params), 0);
    ASSERT_EQ(SetParams(second.Get(), params), 0);
    // Set up again: still one warning.
    ASSERT_EQ(SetParams(second.Get(), params), 0);
    for (Pcm *pcm : {&first, &second}) {
        ASSERT_EQ(WriteFrames(pcm->Get(), params, ClickFrames(1, 2, 0, 480, {})), 480);
    }
    ASSERT_EQ(first.Close(), 0);
    ASSERT_EQ(second.Close(), 0);
    EXPECT_EQ(alsa_.CountContaining({"warning", "another admprobe PCM of this process feeds"}), GetParam().warnings)
        << testing::PrintToString(alsa_.Take());
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, SharedPair,
    ::testing::Values(
        PairCase{"inline_probes_with_the_default_stage",
                 "pcm.first { type plug slave.pcm { type admprobe slave.pcm \"sink\" } }\n"
                 "pcm.second { type plug slave.pcm { type admprobe slave.pcm \"sink\" } }\n",
                 1},
        PairCase{"one_inline_inside_another",
                 "pcm.first { type plug slave.pcm { type admprobe slave.pcm { type admprobe slave.pcm \"sink\" } } }\n"
                 "pcm.second { type null }\n",
                 1},
        PairCase{"the_same_stage_and_handle",
                 "pcm.first { type admprobe slave.pcm \"sink\" stage \"out\" handle 2 }\n"
                 "pcm.second { type admprobe slave.pcm \"sink\" stage \"out\" handle 2 }\n",
                 1},
        PairCase{"the_same_stage_other_handles",
                 "pcm.first { type admprobe slave.pcm \"sink\" stage \"out\" handle 2 }\n"
                 "pcm.second { type admprobe slave.pcm \"sink\" stage \"out\" handle 3 }\n",
                 0},
        PairCase{"named_probes_by_default", "pcm.first { type admprobe slave.pcm \"sink\" }\n"
                                            "pcm.second { type admprobe slave.pcm \"sink\" }\n",
                 0}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace vemo_test
