#include "host_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "sample_encoding.h"

namespace vemo_bench {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kToneHz = 1000.0;
constexpr double kBurstAmplitude = 12000.0;
constexpr uint32_t kMostBurstFrames = static_cast<uint32_t>(kRateHz / 20);

// Deterministic dither in [-1, 1]: quiet, yet not all zeros.
int16_t Dither(uint64_t sampleIndex) { return static_cast<int16_t>(static_cast<int64_t>(sampleIndex * 7 % 3) - 1); }

} // namespace

HostBuffer MakeHostBuffer(int32_t format, uint32_t channels, uint32_t frames, Content content)
{
    std::vector<int16_t> samples(uint64_t{frames} * channels);
    // The burst covers the middle half, at most 50 ms of its end, so its
    // peak sits well inside the buffer and fewer than 100 ms follow it: it
    // never becomes due.
    const uint32_t burstEnd = frames - frames / 4;
    const uint32_t burstBegin = std::max(frames / 4, burstEnd - std::min(burstEnd, kMostBurstFrames));
    for (uint32_t f = 0; f < frames; ++f) {
        const bool inBurst = content == Content::Burst && f >= burstBegin && f < burstEnd;
        const double tone = kBurstAmplitude * std::sin(2.0 * kPi * kToneHz * f / static_cast<double>(kRateHz));
        for (uint32_t c = 0; c < channels; ++c) {
            const uint64_t i = uint64_t{f} * channels + c;
            samples[i] = inBurst ? static_cast<int16_t>(std::lround(tone)) : Dither(i);
        }
    }
    const std::vector<uint8_t> encoded = vemo_test::EncodeSamples(format, samples);
    HostBuffer buffer{ADMAudioConfig{channels, kRateHz, format}, frames, std::move(samples), PlacedBytes(encoded.size())};
    std::memcpy(buffer.bytes.Data(), encoded.data(), encoded.size());
    return buffer;
}

Pair RealisticPair(uint32_t index)
{
    static const char *const kStages[] = {"primary_output_mixer", "primary_output_render", "voip_capture_source",
                                          "offload_output_sink"};
    constexpr uint32_t kStagesPerHandle = sizeof(kStages) / sizeof(kStages[0]);
    // Index 5 gives handle 1001 (1000 + 5 / 4) and stage 1, primary_output_render.
    return Pair{static_cast<int32_t>(1000 + index / kStagesPerHandle), kStages[index % kStagesPerHandle]};
}

} // namespace vemo_bench
