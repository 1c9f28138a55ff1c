// Measurement off is said, not silent: a probe whose stream is set up while
// the system parameter does not switch measurement on says so once, with
// SNDERR, naming the parameter and where a development host reads it from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probe_pcm.h"
#include "property.h"

namespace vemo_test {
namespace {

constexpr const char *kDebugKey = "audio.latencymeas.debug";

struct ParameterCase {
    const char *name;
    const char *key;    // the key the parameters hold
    const char *value;  // null: none
    size_t said;
};

class MeasurementOff : public ::testing::TestWithParam<ParameterCase> {
protected:
    void SetUp() override { property_set(GetParam().key, GetParam().value); }
    void TearDown() override { property_set(GetParam().key, nullptr); }

    virtual_host::LogCapture log_;
    AlsaMessages alsa_;
};

TEST_P(MeasurementOff, IsSaidOncePerPcm)
{
    Pcm pcm;
    ASSERT_EQ(pcm.Open(ProbeConfig("pcm.probe { type admprobe slave.pcm \"sink\" }\npcm.sink { type null }\n"), "probe"),
              0);
    const StreamParams params;
    // Set up twice, as programs that try several configurations do.
    ASSERT_EQ(SetParams(pcm.Get(), params), 0);
    ASSERT_EQ(SetParams(pcm.Get(), params), 0);
    for (int64_t first = 0; first < 4 * 480; first += 480) {
        ASSERT_EQ(WriteFrames(pcm.Get(), params, ClickFrames(1, 2, first, 480, {})), 480);
    }
    ASSERT_EQ(pcm.Close(), 0);
    EXPECT_EQ(alsa_.CountContaining({"admprobe PCM probe", "measurement is off", "audio.latencymeas.debug=1",
                                     "ADM_PROPERTY_FILE"}),
              GetParam().said)
        << testing::PrintToString(alsa_.Take());
}

INSTANTIATE_TEST_SUITE_P(Parameters, MeasurementOff,
                         ::testing::Values(ParameterCase{"no_parameter", kDebugKey, nullptr, 1},
                                           ParameterCase{"mistyped_key", "audio.latencymeas.debg", "1", 1},
                                           ParameterCase{"true_for_1", kDebugKey, "true", 1},
                                           ParameterCase{"on", kDebugKey, "1", 0}),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace vemo_test
