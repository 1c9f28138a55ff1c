// Measurement off is said, not silent: a probe that starts while the system
// parameter does not switch measurement on posts one warning on the bus and
// in its debug category, naming the parameter and where a development host
// reads it from.
#include <gtest/gtest.h>

#include <gst/gst.h>

#include <string>
#include <vector>

#include "gst_debug_capture.h"
#include "probe_harness.h"
#include "measurement_parameter.h"
#include "virtual_clock.h"

namespace vemo_test {
namespace {

constexpr uint32_t kRateHz = 48000;
constexpr uint32_t kBufferFrames = 480;
constexpr const char *kDebugKey = "audio.latencymeas.debug";

class MeasurementOff : public ::testing::TestWithParam<MeasurementParameter> {
protected:
    void SetUp() override { LoadAdmProbePlugin(); }

    virtual_host::VirtualClock clock_;
    ScopedMeasurementParameter parameter_{GetParam()};
};

// The text of each warning posted on `bus`, its debug text after it.
std::vector<std::string> Warnings(GstBus *bus)
{
    std::vector<std::string> texts;
    while (GstMessage *message = gst_bus_pop_filtered(bus, GST_MESSAGE_WARNING)) {
        GError *error = nullptr;
        gchar *debug = nullptr;
        gst_message_parse_warning(message, &error, &debug);
        texts.push_back(std::string(error->message) + "\n" + (debug != nullptr ? debug : ""));
        g_error_free(error);
        g_free(debug);
        gst_message_unref(message);
    }
    return texts;
}

bool Names(const std::string &text)
{
    return text.find(kDebugKey) != std::string::npos && text.find("ADM_PROPERTY_FILE") != std::string::npos;
}

TEST_P(MeasurementOff, IsSaidOnceOnTheBusAndInTheDebugLog)
{
    GstDebugCapture debug("admprobe", GST_LEVEL_WARNING);
    GstBus *bus = gst_bus_new();
    {
        ProbeHarness probe(3, "app", true, bus);
        probe.SetCaps(RawCaps(GST_AUDIO_FORMAT_S16LE, kRateHz, 2));
        for (int k = 0; k < 5; ++k) {
            ASSERT_EQ(probe.Push(Encode(GST_AUDIO_FORMAT_S16LE, BurstSignal(k * kBufferFrames, kBufferFrames, 2, {}))),
                      GST_FLOW_OK);
        }
        // The messages of stopping would hold the element that holds the bus.
        gst_element_set_bus(probe.Element(), nullptr);
    }
    const std::vector<std::string> warnings = Warnings(bus);
    gst_object_unref(bus);
    size_t logged = 0;
    for (const std::string &line : debug.Messages()) {
        logged += Names(line) ? 1 : 0;
    }
    if (GetParam().on) {
        EXPECT_EQ(warnings, std::vector<std::string>{});
        EXPECT_EQ(logged, 0u);
        return;
    }
    ASSERT_EQ(warnings.size(), 1u) << testing::PrintToString(warnings);
    EXPECT_TRUE(Names(warnings[0])) << warnings[0];
    EXPECT_GE(logged, 1u) << testing::PrintToString(debug.Messages());
}

INSTANTIATE_TEST_SUITE_P(Parameters, MeasurementOff, ::testing::ValuesIn(MeasurementParameters()),
                         [](const auto &row) { return MeasurementParameterName(row.param); });

} // namespace
} // namespace vemo_test
