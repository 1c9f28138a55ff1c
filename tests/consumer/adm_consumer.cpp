// A C++ host of the installed library: one stereo 32-bit float stream
// (format code 5) at 44.1 kHz in 10 ms buffers, a burst peaking at frame 147
// of the sixth buffer, then silence. Prints the header's and the package's
// versions and a detector's tag through the class interface, and holds the
// process's pool and releases it as a C++ caller does.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "vemoadm/adm_pool.h"
#include "vemoadm/audio_delay_measurement.h"
#include "vemoadm/vemo_adm.h"

int main()
{
    constexpr uint64_t kChannels = 2;
    constexpr uint64_t kFrames = 441;
    const ADMAudioConfig cfg{kChannels, 44100, 5};
    std::vector<float> pcm(kFrames * kChannels);

    EnableADM();
    for (int i = 0; i < 30; ++i) {
        std::fill(pcm.begin(), pcm.end(), 0.0f);
        if (i == 5) {
            pcm[147 * kChannels + 1] = 0.5f;
        }
        ADMDetect(21, "hal", &cfg, pcm.data(), pcm.size() * sizeof(float));
    }
    DisableADMByHandle(21);

    std::shared_ptr<AdmAudioDelayMeasurement::ADMPool<AdmAudioDelayMeasurement::AudioDelayMeasurement>> pool =
        AdmAudioDelayMeasurement::GetADMPoolInstance();
    if (pool == nullptr) {
        std::fprintf(stderr, "GetADMPoolInstance gave no pool\n");
        return 1;
    }
    pool.reset();  // before the library can be unloaded

    const AdmAudioDelayMeasurement::AudioDelayMeasurement detector("handle=21:hal");
    std::printf("header %s package %s tag %s\n", VEMO_ADM_VERSION_STRING, VEMO_ADM_PACKAGE_VERSION,
                detector.GetTag().c_str());
    return 0;
}
