/*
 * Writes asound.conf and points child programs at it through ALSA_CONFIG_PATH; both methods must
 * name the same file.
 */
#include "alsa_realtime_test.h"

#include <alsa/asoundlib.h>

namespace vemo_test {

void AlsaRealtimeTest::WriteAlsaConfig(const std::string &text) const
{
    WriteFile(Path("asound.conf"), "pcm_type.admprobe { lib \"" ADMPROBE_MODULE "\" }\n" + text);
}

std::vector<std::string> AlsaRealtimeTest::MeasuredEnvironment(const std::string &logName) const
{
    // ALSA loads the colon-separated files in order, so the test's definitions add to the
    // system's.
    return Joined({"ALSA_CONFIG_PATH=" + std::string(snd_config_topdir()) + "/alsa.conf:" + Path("asound.conf")},
                  MeasurementEnvironment(logName));
}

} // namespace vemo_test
