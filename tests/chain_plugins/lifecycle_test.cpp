// Measurement switched on and off as the process's probes come and go,
// through the library's bookkeeping of held io handles: on at activation,
// and off once the last probe of every handle has gone, whichever plugin
// form each probe is, whatever its Handle did while it ran.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "probe_test.h"
#include "vemoadm/vemo_adm.h"

namespace vemo_test {
namespace {

const char kEnabled[] = "enable AudioDelayMeasurement";

std::unique_ptr<HostedProbe> Started(Form form, int channels, float handle)
{
    auto probe = std::make_unique<HostedProbe>(ProbeOptions{form, channels, 48000, 0});
    EXPECT_TRUE(probe->Valid());
    probe->SetHandle(handle);
    probe->Activate();
    return probe;
}

// A click through the probe in 480-frame blocks, and the report's 100 ms
// after it. The click is in the third block: the first block of a pair
// that a Handle changed while running opens its detector.
void PlayClick(HostedProbe &probe)
{
    RunInBlocks(probe, ClickSignal(probe.Channels(), 14400, 1000), 480);
}

class Lifecycle : public ChainProbeTest {};

TEST_F(Lifecycle, ActivationSwitchesOnAndTheLastProbeOfAHandleOff)
{
    auto first = Started(Form::kLadspa, 1, 5);
    EXPECT_EQ(ADMIsEnabled(), 1);
    EXPECT_GE(CountContaining(log_.Messages(), kEnabled), 1u);
    auto second = Started(Form::kLv2, 2, 5);
    first->Deactivate();
    EXPECT_EQ(ADMIsEnabled(), 1) << "the LV2 probe of handle 5 still runs";
    PlayClick(*second);
    EXPECT_EQ(DetectionTimesMs(log_.Messages(), "handle=5:probe1").size(), 1u);
    second->Deactivate();
    EXPECT_EQ(ADMIsEnabled(), 0);
}

TEST_F(Lifecycle, AnotherHandlesProbeKeepsMeasuring)
{
    auto stops = Started(Form::kLv2, 1, 5);
    auto runs = Started(Form::kLadspa, 2, 6);
    PlayClick(*stops);
    stops->Deactivate();
    PlayClick(*runs);
    EXPECT_EQ(DetectionTimesMs(log_.Messages(), "handle=6:probe1").size(), 1u)
        << testing::PrintToString(log_.Messages());
    runs->Deactivate();
    EXPECT_EQ(ADMIsEnabled(), 0);
}

struct EndCase {
    const char *name;
    Form form;
    bool changeHandle;      // to 9 while running
    bool connectLate;       // controls connected after activation
    bool activateTwice;     // without deactivating between
    bool skipDeactivation;  // cleanup only
};

class ProbeEnd : public ChainProbeTest, public ::testing::WithParamInterface<EndCase> {};

// However the probe ran and however the host ends it, the handles it fed
// lose their detectors with it, and measurement goes off with the last one.
TEST_P(ProbeEnd, LeavesNoDetectorBehind)
{
    const EndCase &c = GetParam();
    {
        HostedProbe probe({c.form, 1, 48000, 0});
        ASSERT_TRUE(probe.Valid());
        probe.SetHandle(8);
        if (c.connectLate) {
            probe.DisconnectControls();
        }
        probe.Activate();
        if (c.activateTwice) {
            probe.Activate();
        }
        if (c.connectLate) {
            probe.ConnectControls();
        }
        PlayClick(probe);
        if (c.changeHandle) {
            probe.SetHandle(9);
            PlayClick(probe);
        }
        if (c.skipDeactivation) {
            probe.CleanupWithoutDeactivating();
        } else {
            probe.Deactivate();
        }
    }
    const std::string fed = c.changeHandle ? "handle=9:probe1" : "handle=8:probe1";
    EXPECT_EQ(DetectionTimesMs(log_.Messages(), fed).size(), 1u) << testing::PrintToString(log_.Messages());
    EXPECT_EQ(ADMIsEnabled(), 0) << testing::PrintToString(log_.Messages());
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ProbeEnd,
    ::testing::Values(EndCase{"ladspa_plain", Form::kLadspa, false, false, false, false},
                      EndCase{"ladspa_handle_changed", Form::kLadspa, true, false, false, false},
                      EndCase{"lv2_handle_changed", Form::kLv2, true, false, false, false},
                      EndCase{"ladspa_controls_connected_late", Form::kLadspa, false, true, false, false},
                      EndCase{"lv2_controls_connected_late", Form::kLv2, false, true, false, false},
                      EndCase{"ladspa_activated_twice", Form::kLadspa, false, false, true, false},
                      EndCase{"lv2_cleanup_without_deactivation", Form::kLv2, false, false, false, true},
                      EndCase{"ladspa_cleanup_without_deactivation", Form::kLadspa, true, false, false, true}),
    [](const auto &row) { return std::string(row.param.name); });

class MeasurementOff : public ::testing::TestWithParam<Form> {
protected:
    virtual_host::LogCapture log_;
    DebugParameter off_{"0"};
};

// The parameter off: the audio passes, nothing is measured, and the first
// probe of the process to start says why, once.
TEST_P(MeasurementOff, IsSaidOnceNamingTheParameter)
{
    HostedProbe first({GetParam(), 1, 48000, 0});
    HostedProbe second({GetParam(), 2, 48000, 0});
    ASSERT_TRUE(first.Valid() && second.Valid());
    first.Activate();
    second.Activate();
    EXPECT_EQ(ADMIsEnabled(), 0);
    const auto signal = ClickSignal(1, 14400, 100);
    EXPECT_EQ(RunInBlocks(first, signal, 480), signal);
    first.Deactivate();
    second.Deactivate();
    EXPECT_EQ(DetectionTimesMs(log_.Messages(), "handle=0:probe1").size(), 0u);

    std::vector<std::string> said = first.TakeMessages();
    const auto more = second.TakeMessages();
    said.insert(said.end(), more.begin(), more.end());
    // Once in a process for each plugin form: each test runs in a process of its own.
    ASSERT_EQ(said.size(), 1u) << testing::PrintToString(said);
    EXPECT_NE(said[0].find("measurement is off"), std::string::npos) << said[0];
    EXPECT_NE(said[0].find("audio.latencymeas.debug"), std::string::npos) << said[0];
    EXPECT_NE(said[0].find("ADM_PROPERTY_FILE"), std::string::npos) << said[0];
}

INSTANTIATE_TEST_SUITE_P(Forms, MeasurementOff, ::testing::Values(Form::kLadspa, Form::kLv2),
                         [](const auto &row) { return std::string(FormName(row.param)); });

} // namespace
} // namespace vemo_test
