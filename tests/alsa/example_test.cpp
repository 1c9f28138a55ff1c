// The configuration the package ships as an example works as it says:
// with its device replaced by a null one, both probes measure one stream,
// and its plug in front takes what the probes refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probe_pcm.h"

namespace vemo_test {
namespace {

std::string ExampleWithoutCard()
{
    return ProbeConfig(ReadFileText(ADMPROBE_EXAMPLE_CONFIG) +
                       "pcm.adm_card.slave.pcm \"adm_null\"\npcm.adm_null { type null }\n");
}

struct ExampleCase {
    const char *name;
    const char *pcm;
    snd_pcm_format_t format;
};

class Example : public ProbeTest, public ::testing::WithParamInterface<ExampleCase> {};

TEST_P(Example, MeasuresBothStagesOfItsStream)
{
    Pcm pcm;
    ASSERT_EQ(pcm.Open(ExampleWithoutCard(), GetParam().pcm), 0) << testing::PrintToString(alsa_.Take());
    StreamParams params;
    params.format = GetParam().format;
    ASSERT_EQ(SetParams(pcm.Get(), params), 0);
    for (int64_t first = 0; first < 20 * 480; first += 480) {
        SetStreamTime(clock_, first, params.rateHz);
        // A click whose two bytes read the same in either byte order.
        auto frames = ClickFrames(1, params.channels, first, 480, {2000});
        for (size_t i = 0; i + 1 < frames.size(); i += 2) {
            if ((frames[i] | frames[i + 1]) != 0) {
                frames[i] = frames[i + 1] = 0x40;
            }
        }
        ASSERT_EQ(WriteFrames(pcm.Get(), params, frames), 480);
    }
    ASSERT_EQ(pcm.Close(), 0);
    const auto app = DetectionTimesMs(log_.Messages(), "handle=13:app");
    const auto card = DetectionTimesMs(log_.Messages(), "handle=13:card");
    ASSERT_EQ(app.size(), 1u) << testing::PrintToString(log_.Messages());
    ASSERT_EQ(card.size(), 1u) << testing::PrintToString(log_.Messages());
    EXPECT_NEAR(card[0] - app[0], 0.0, 0.006);
}

INSTANTIATE_TEST_SUITE_P(Pcms, Example,
                         ::testing::Values(ExampleCase{"app", "adm_app", SND_PCM_FORMAT_S16_LE},
                                           ExampleCase{"any_format", "adm_any", SND_PCM_FORMAT_S16_BE}),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace vemo_test
