// Feeds one stereo 48 kHz click through a detector, as buffers of 10 ms, and
// lets the library log what it found.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "audio_delay_measurement.h"

int main()
{
    constexpr uint64_t kChannels = 2;
    constexpr uint64_t kRateHz = 48000;
    constexpr uint32_t kFramesPerBuffer = 480;
    constexpr uint32_t kBuffers = 40;
    constexpr uint32_t kClickBuffer = 5;
    constexpr uint32_t kClickFrame = 123;

    const ADMAudioConfig cfg{kChannels, kRateHz, 1};
    AdmAudioDelayMeasurement::AudioDelayMeasurement detector("handle=1:demo");
    std::vector<int16_t> buffer(kFramesPerBuffer * kChannels);
    // One detector takes all 40 buffers in order, 400 ms of signal. The click fills a single
    // frame, number 5 * 480 + 123 = 2523, which is 52.56 ms from the start.
    for (uint32_t b = 0; b < kBuffers; ++b) {
        std::fill(buffer.begin(), buffer.end(), int16_t{0});
        if (b == kClickBuffer) {
            // Samples are interleaved, so the two channels of frame 123 are at 246 and 247.
            buffer[kClickFrame * kChannels] = 20000;
            buffer[kClickFrame * kChannels + 1] = 20000;
        }
        // The size is in bytes: 960 samples of 2 bytes make 1920.
        detector.CheckMockedPcmData(cfg, buffer.data(), buffer.size() * sizeof(int16_t));
    }
    std::printf("click at buffer %u frame %u (%.2f ms into its buffer); the detection line above names it\n",
                kClickBuffer, kClickFrame, kClickFrame * 1000.0 / kRateHz);
    return 0;
}
