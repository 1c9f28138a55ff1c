// Measurement off is said, not silent: a probe whose stream is set up while
// the system parameter does not switch measurement on says so once, with
// SNDERR, naming the parameter and where a development host reads it from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "measurement_parameter.h"
#include "probe_pcm.h"

namespace vemo_test {
namespace {

class MeasurementOff : public ::testing::TestWithParam<MeasurementParameter> {
protected:
    virtual_host::LogCapture log_;
    AlsaMessages alsa_;
    ScopedMeasurementParameter parameter_{GetParam()};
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
              GetParam().on ? 0u : 1u)
        << testing::PrintToString(alsa_.Take());
}

INSTANTIATE_TEST_SUITE_P(Parameters, MeasurementOff, ::testing::ValuesIn(MeasurementParameters()),
                         [](const auto &row) { return MeasurementParameterName(row.param); });

} // namespace
} // namespace vemo_test
