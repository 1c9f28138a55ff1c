// Detector identity and stream set-up.
#include "vemoadm/audio_delay_measurement.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "cache_line.h"
#include "detector/accepted_formats.h"
#include "detector/zero_threshold.h"
#include "property.h"

namespace AdmAudioDelayMeasurement {
namespace {

constexpr const char *kZeroThresholdKey = "audio.latencymeas.zerothreshold";
constexpr uint64_t kReportDelayMs = ADM_REPORT_DELAY_MS;

// Frames in 100 ms, counted in whole kilohertz (44.1 kHz gives the same as
// 44 kHz). Rates too high for 32 bits saturate.
int32_t ReportDelayFrames(uint64_t sampleRate)
{
    const uint64_t framesPerMs = sampleRate / 1000;
    if (framesPerMs > static_cast<uint64_t>(INT32_MAX) / kReportDelayMs) {
        return INT32_MAX;
    }
    return static_cast<int32_t>(framesPerMs * kReportDelayMs);
}

// Samples in `bytes`, but never more than an analysed buffer can hold: a
// larger count (only the class interface can ask for one) would otherwise
// size the working buffer from it, up to 8 GiB for UINT64_MAX bytes.
uint32_t SamplesIn(uint64_t bytes, uint64_t sampleWidth)
{
    const uint64_t samples = sampleWidth == 0 ? 0 : bytes / sampleWidth;
    return samples < kMaxBufferSamples ? static_cast<uint32_t>(samples) : kMaxBufferSamples;
}

bool SameSetUp(const ADMAudioConfig &a, const ADMAudioConfig &b)
{
    return a.channels == b.channels && a.sampleRate == b.sampleRate && a.format == b.format;
}

} // namespace

// Never shrinks: a stream that alternates buffer sizes reallocates at most
// once. The block is rounded out to whole cache lines on both sides, so no
// other allocation shares a line with the samples.
void SampleBuffer::GrowTo(size_t samples)
{
    if (size_ >= samples) {
        return;
    }
    const size_t lineBytes = WholeCacheLines(samples * sizeof(int16_t));
    size_t storageBytes = lineBytes + kCacheLineBytes - 1;
    void *storage = ::operator new(storageBytes);
    void *aligned = storage;
    std::align(kCacheLineBytes, lineBytes, aligned, storageBytes);
    std::memset(aligned, 0, lineBytes);
    ::operator delete(storage_);
    storage_ = storage;
    data_ = static_cast<int16_t *>(aligned);
    size_ = samples;
}

AudioDelayMeasurement::AudioDelayMeasurement(const std::string &fullTag) : tag(fullTag) {}

std::string AudioDelayMeasurement::GetTag() const { return tag; }

void AudioDelayMeasurement::StoreConfig(const ADMAudioConfig &cfg)
{
    setUpInForce = setUpInForce && SameSetUp(cfg, config);
    config.channels = cfg.channels;
    config.sampleRate = cfg.sampleRate;
    config.format = cfg.format;
}

void AudioDelayMeasurement::StoreBufferSize(uint64_t bytes, uint64_t sampleWidth)
{
    const uint32_t samples = SamplesIn(bytes, sampleWidth);
    const uint32_t frames = config.channels == 0 ? 0 : static_cast<uint32_t>(samples / config.channels);
    setUpInForce = setUpInForce && bytes == bufferBytes && samples == sampleCount && frames == frameCount;
    bufferBytes = bytes;
    sampleCount = samples;
    frameCount = frames;
}

void AudioDelayMeasurement::SizeWorkingBuffer() { cache.GrowTo(sampleCount); }

void AudioDelayMeasurement::SetUpDetection()
{
    char value[PROPERTY_VALUE_MAX] = {};
    // "0" is the parameter's fixed default, yet no threshold is below 1
    // (ZeroThresholdFromText): an unset parameter gives 1, a band of -1..1.
    property_get(kZeroThresholdKey, value, "0");
    detector.zeroThreshold = ZeroThresholdFromText(value);
    detector.reportDelayFrames = ReportDelayFrames(config.sampleRate);
    // A new set-up discards a pending peak; framesAfterPeak deliberately runs on.
    detector.peakInfo.time.clear();
    detector.peakInfo.peakFrame = 0;
    detector.peakInfo.detected = false;
    detector.peakInfo.peak = INT16_MIN;
}

int32_t AudioDelayMeasurement::Configure(const ADMAudioConfig &cfg, uint64_t bytes)
{
    if (setUpInForce && SameSetUp(cfg, config) && bytes == bufferBytes) {
        return 0;
    }
    const uint32_t width = BytesPerSample(cfg.format);
    if (width == 0) {
        return -1;
    }
    // The one step that can fail (to allocate) goes first: should it throw,
    // nothing is stored, and the next buffer is set up afresh instead of
    // passing as a repeat with a working buffer too small for it.
    cache.GrowTo(SamplesIn(bytes, width));
    // Buffer sizes that vary by a frame or two are normal behind a resampler
    // or a source slaved to another clock: only the counts follow them, so a
    // burst spanning such buffers is still reported.
    if (setUpInForce && SameSetUp(cfg, config)) {
        StoreBufferSize(bytes, width);
        setUpInForce = true;
        return 0;
    }
    StoreConfig(cfg);
    StoreBufferSize(bytes, width);
    SetUpDetection();
    setUpInForce = true;
    return 0;
}

} // namespace AdmAudioDelayMeasurement
