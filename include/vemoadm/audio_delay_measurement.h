// One detector per (io handle, stage): finds the peak of each test burst in a
// stream of PCM buffers and logs its time of day once the burst is over.
#ifndef VEMO_AUDIO_DELAY_MEASUREMENT_H
#define VEMO_AUDIO_DELAY_MEASUREMENT_H

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <utility>

#include "vemo_adm.h"

namespace AdmAudioDelayMeasurement {

// Wall-clock time, each field truncated to 32 bits from a timespec.
struct log_time {
    uint32_t tv_sec = 0;
    uint32_t tv_nsec = 0;
};

// The burst peak captured so far.
struct DetectPeakInfo {
    int16_t peak = INT16_MIN;  // INT16_MIN: nothing captured
    int32_t peakFrame = 0;     // frame index inside the buffer that held the peak
    std::string time;          // time of day of that buffer, "HH:MM:SS.mmm"
    bool detected = false;     // a peak awaits its report
};

struct Detector {
    int16_t zeroThreshold = 0;     // |sample| <= this counts as silence
    int32_t framesAfterPeak = 0;   // frames since the last signal buffer's peak frame
    int32_t reportDelayFrames = 0; // frames in 100 ms
    DetectPeakInfo peakInfo;
};

class AudioDelayMeasurement;

// The working buffer: 16-bit samples on cache lines of its own, so
// that detectors analysed on different threads never write a common line.
// It grows and never shrinks, and only its detector resizes it.
class SampleBuffer {
public:
    SampleBuffer() = default;
    ~SampleBuffer() { ::operator delete(storage_); }
    SampleBuffer(const SampleBuffer &) = delete;
    SampleBuffer &operator=(const SampleBuffer &) = delete;
    SampleBuffer(SampleBuffer &&other) noexcept { Swap(other); }
    SampleBuffer &operator=(SampleBuffer &&other) noexcept
    {
        SampleBuffer gone(std::move(other));
        Swap(gone);
        return *this;
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const int16_t *data() const { return data_; }
    int16_t *data() { return data_; }

private:
    friend class AudioDelayMeasurement;
    // Replaces the contents with `samples` zeros when it holds fewer. Should
    // the allocation throw, the buffer is left as it was.
    void GrowTo(size_t samples);
    void Swap(SampleBuffer &other) noexcept
    {
        std::swap(storage_, other.storage_);
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
    }

    void *storage_ = nullptr;
    int16_t *data_ = nullptr;
    size_t size_ = 0;
};

// Not thread-safe: the owner feeds one detector from one thread at a time.
// Buffers are analysed by AnalyseBuffer; the other methods are its steps,
// public so that a caller can drive them one by one.
//
// The class also keeps the names its interface was published with
// (SetAgent..., CheckMockedPcmData, GetCurrentTimeStamp, GetCache): callers
// of the class and the library's exported symbols rely on them. Each is the
// same call as the well-named method it stands for, and stays exported.
class VEMO_ADM_EXPORT AudioDelayMeasurement {
public:
    explicit AudioDelayMeasurement(const std::string &fullTag);

    std::string GetTag() const;

    // Set-up steps. Configure runs them all and is what buffer analysis
    // calls: it returns 0 when the configuration is in force and -1 for an
    // unknown format code, in which case nothing is changed. An exact repeat
    // of the stored configuration and byte count returns at once, unless one
    // of the first two steps called by hand has changed what Configure
    // stored: then it sets up in full, so analysis never works on counts that
    // the working buffer or the caller's buffer cannot hold. A new byte count
    // alone updates the counts and grows the working buffer, and detection
    // runs on (a pending peak, the threshold and the report delay stay); a
    // change of channels, rate or format re-reads the threshold parameter and
    // discards a pending peak. The sample count stops at 15360, the most an
    // analysed buffer (at most 15360 bytes) holds, so a larger byte count
    // never sizes the working buffer beyond that.
    void StoreConfig(const ADMAudioConfig &cfg);
    // The byte count, and the sample and frame counts it makes in samples of
    // `sampleWidth` bytes.
    void StoreBufferSize(uint64_t bytes, uint64_t sampleWidth);
    void SizeWorkingBuffer();
    // Reads the zero threshold, sets the report delay for the stored rate,
    // and re-arms detection (a pending peak is discarded).
    void SetUpDetection();
    int32_t Configure(const ADMAudioConfig &cfg, uint64_t bytes);

    bool NearZero(int16_t sample) const;
    // Scans `frames` interleaved 16-bit frames; true when the captured peak is
    // due for its report. Threshold and channel count come from this object,
    // all other state from `det`.
    bool DetectPeakSignal(Detector &det, const int16_t *samples, uint32_t frames);
    // "HH:MM:SS.mmm", the time of day of `time` as detection lines give it;
    // formats the time given and reads no clock.
    static std::string TimeOfDayText(const log_time &time);
    // Logs the detection line and re-arms `info`; a failed print leaves it pending.
    void OutputDetectResult(DetectPeakInfo &info);
    // Analyses one raw host buffer: checks, set-up, conversion, detection, report.
    void AnalyseBuffer(const ADMAudioConfig &cfg, const void *data, uint64_t size);
    // The same for a buffer of any whole number of frames (ADMDetectAnyLength):
    // dated by one clock reading and analysed in steps of at most
    // ADM_MAX_BUFFER_BYTES, as AnalyseBuffer would analyse them one after
    // another at that instant; peak frames count from the buffer's start.
    void AnalyseAnyLength(const ADMAudioConfig &cfg, const void *data, uint64_t size);

    // The published names of the methods above.
    void SetAgentAudioConfig(const ADMAudioConfig &cfg);             // StoreConfig
    void SetAgentBufferInfo(uint64_t bytes, uint64_t sampleWidth);   // StoreBufferSize
    void SetAgentCache();                                            // SizeWorkingBuffer
    void SetAgentDetector();                                         // SetUpDetection
    int32_t SetAgent(const ADMAudioConfig &cfg, uint64_t bytes);     // Configure
    std::string GetCurrentTimeStamp(const log_time &time) const;     // TimeOfDayText
    void CheckMockedPcmData(const ADMAudioConfig &cfg, const void *data, uint64_t size);  // AnalyseBuffer

    // Read-only views of the state, for callers that drive the steps themselves.
    const SampleBuffer &GetWorkingBuffer() const { return cache; }
    const SampleBuffer &GetCache() const { return cache; }  // GetWorkingBuffer
    const ADMAudioConfig &GetConfig() const { return config; }
    uint64_t GetBufferBytes() const { return bufferBytes; }
    uint32_t GetSampleCount() const { return sampleCount; }
    uint32_t GetFrameCount() const { return frameCount; }
    const Detector &GetDetector() const { return detector; }
    // The object's own detection state, to pass to DetectPeakSignal and
    // OutputDetectResult when driving the steps by hand.
    Detector &GetDetector() { return detector; }

private:
    // Steps of the analyses above, not part of the interface. A step of
    // `bytes` (at most ADM_MAX_BUFFER_BYTES) is set up for, converted and
    // scanned as of `now` (the clock read at the scan when null), its frames
    // counted from `firstFrame`; false when it was refused.
    VEMO_ADM_HIDDEN bool AnalyseStep(const ADMAudioConfig &cfg, const void *data, uint64_t bytes,
                                     const log_time *now, uint32_t firstFrame);
    VEMO_ADM_HIDDEN bool DetectPeakAt(Detector &det, const int16_t *samples, uint32_t frames, log_time now,
                                      uint32_t firstFrame);

    std::string tag;
    SampleBuffer cache;  // the working buffer, under the field's published name
    ADMAudioConfig config{0, 0, 0};
    uint64_t bufferBytes = 0;
    uint32_t sampleCount = 0;
    uint32_t frameCount = 0;
    Detector detector;
    // The counts and the working buffer are what Configure derived for config
    // and bufferBytes. A set-up step called by hand that changes them clears
    // it, so the next Configure sets up in full instead of taking the repeat
    // short-cut on counts the working buffer or the caller's buffer may not hold.
    bool setUpInForce = true;
};

} // namespace AdmAudioDelayMeasurement

#endif // VEMO_AUDIO_DELAY_MEASUREMENT_H
