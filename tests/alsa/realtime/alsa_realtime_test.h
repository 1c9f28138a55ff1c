// A real-time test of the ALSA probe: programs that read a private ALSA
// configuration after the system's, naming the probe module of this build.
#ifndef VEMO_TESTS_ALSA_REALTIME_TEST_H
#define VEMO_TESTS_ALSA_REALTIME_TEST_H

#include <string>
#include <vector>

#include "realtime_test.h"

namespace vemo_test {

class AlsaRealtimeTest : public RealtimeTest {
protected:
    // Writes the test's ALSA configuration: the module's pcm_type and `text`.
    void WriteAlsaConfig(const std::string &text) const;
    // MeasurementEnvironment, and the configuration read after the system's.
    std::vector<std::string> MeasuredEnvironment(const std::string &logName) const;
};

} // namespace vemo_test

#endif
