/*
 * Wraps the C++ test signal in C functions, so that C code can hold a stream behind an opaque
 * pointer and fill byte buffers from it. adm_signal_new only stores the options;
 * adm_signal_set_output must follow, since the stream needs a rate and the mono buffer a size.
 * adm_signal_render then renders doubles into that buffer and encodes each one on every channel.
 * The functions for ranges, burst peaks and 16-bit values work without a stream.
 */
#include "adm_signal_bridge.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <vector>

#include "burst_shape.h"
#include "sample_format.h"
#include "signal_option_ranges.h"
#include "signal_stream.h"

// `stream` stays empty and `format` null until adm_signal_set_output first succeeds in full; a
// non-null `format` therefore implies a stream. The format is borrowed and not freed here.
struct AdmSignal {
    vemo_signal::ScheduleOptions schedule;
    vemo_signal::ShapeOptions shape;
    std::optional<vemo_signal::SignalStream> stream;
    const vemo_signal::SampleFormat *format = nullptr;
    uint32_t channels = 0;
    std::vector<double> mono;
};

namespace {

vemo_signal::ScheduleOptions Schedule(const AdmSignalOptions &options)
{
    vemo_signal::ScheduleOptions schedule;
    schedule.bursts = static_cast<size_t>(options.bursts);
    schedule.period_ms = options.period_ms;
    // A negative seed, such as the default -1, leaves pattern_seed as ScheduleOptions made it, for
    // a fixed period; 0 is a seed like any other.
    if (options.pattern_seed >= 0) {
        schedule.pattern_seed = static_cast<uint32_t>(options.pattern_seed);
    }
    schedule.spread_ms = options.spread_ms;
    return schedule;
}

vemo_signal::Shape ShapeOf(AdmSignalShape shape)
{
    switch (shape) {
    case ADM_SIGNAL_TONE:
        return vemo_signal::Shape::kTone;
    case ADM_SIGNAL_CHIRP:
        return vemo_signal::Shape::kChirp;
    case ADM_SIGNAL_CLICK:
        break;
    }
    // Also reached by a value outside the enum, so every input gives a shape.
    return vemo_signal::Shape::kClick;
}

AdmSignalRange RangeOf(vemo_signal::OptionRange range) { return AdmSignalRange{range.lowest, range.highest}; }

} // namespace

extern "C" AdmSignalOptions adm_signal_default_options(void)
{
    // Level, period and spread are read from default-made C++ options, so the defaults seen from C
    // cannot drift from them.
    const vemo_signal::ScheduleOptions schedule;
    const vemo_signal::ShapeOptions shape;
    AdmSignalOptions options{};
    options.shape = ADM_SIGNAL_CLICK;
    options.level_dbfs = shape.level_dbfs;
    options.period_ms = schedule.period_ms;
    options.bursts = 0;
    options.pattern_seed = -1;
    options.spread_ms = schedule.spread_ms;
    return options;
}

extern "C" AdmSignalRange adm_signal_period_range_ms(void) { return RangeOf(vemo_signal::kPeriodRangeMs); }
extern "C" AdmSignalRange adm_signal_spread_range_ms(void) { return RangeOf(vemo_signal::kSpreadRangeMs); }
extern "C" AdmSignalRange adm_signal_level_range_dbfs(void) { return RangeOf(vemo_signal::kLevelRangeDbfs); }

extern "C" double adm_signal_shortest_allowed_interval_ms(void) { return vemo_signal::kShortestIntervalMs; }

extern "C" double adm_signal_shortest_interval_ms(const AdmSignalOptions *options)
{
    return vemo_signal::ShortestIntervalMs(Schedule(*options));
}

extern "C" AdmSignal *adm_signal_new(const AdmSignalOptions *options)
{
    // An exception must not cross into C, hence nothrow and a null result.
    auto *signal = new (std::nothrow) AdmSignal;
    if (signal != nullptr) {
        signal->schedule = Schedule(*options);
        signal->shape.shape = ShapeOf(options->shape);
        signal->shape.level_dbfs = options->level_dbfs;
    }
    return signal;
}

extern "C" void adm_signal_free(AdmSignal *signal) { delete signal; }

extern "C" bool adm_signal_set_output(AdmSignal *signal, uint32_t rate_hz, uint32_t channels, int32_t format_code,
                                      size_t max_frames)
{
    const vemo_signal::SampleFormat *format = vemo_signal::FindSampleFormat(format_code);
    if (format == nullptr) {
        return false;
    }
    // The format and channel count are assigned only after this block, so a failed allocation
    // leaves the last accepted ones in place, or a null format if there were none.
    try {
        signal->mono.resize(max_frames);
        // The stream is made once. A later call with the same rate leaves it alone, so a new
        // format or channel count does not restart the signal.
        if (!signal->stream) {
            signal->stream.emplace(signal->schedule, signal->shape, rate_hz);
        } else if (signal->stream->RateHz() != rate_hz) {
            signal->stream->SetRate(rate_hz);
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    signal->format = format;
    signal->channels = channels;
    return true;
}

extern "C" size_t adm_signal_render(AdmSignal *signal, uint8_t *out, size_t frames)
{
    if (signal->format == nullptr) {
        return 0;
    }
    // A request is cut to the size of `mono`: with max_frames 1024, asking for 4096 gives at most
    // 1024. The caller has to go by the returned count, and `out` needs room for that many frames
    // on all channels.
    const size_t rendered = signal->stream->Render(signal->mono.data(), std::min(frames, signal->mono.size()));
    vemo_signal::EncodeOnEveryChannel(*signal->format, signal->mono.data(), rendered, signal->channels, out);
    return rendered;
}

extern "C" double adm_signal_burst_peak_at_full_level(const AdmSignalOptions *options, uint32_t rate_hz)
{
    vemo_signal::ShapeOptions shape;
    shape.shape = ShapeOf(options->shape);
    shape.level_dbfs = 0.0;
    double peak = 0.0;
    const int64_t frames = vemo_signal::BurstFrames(shape, rate_hz);
    for (int64_t n = 0; n < frames; ++n) {
        const double value = vemo_signal::BurstValue(shape, static_cast<double>(n) / rate_hz);
        // Compares magnitudes but keeps the sign: samples 0.4 and -0.9 give -0.9. Of equal
        // magnitudes the earlier one stays.
        if (std::fabs(value) > std::fabs(peak)) {
            peak = value;
        }
    }
    return peak;
}

extern "C" int adm_signal_library_s16(double value, int32_t format_code)
{
    const vemo_signal::SampleFormat *format = vemo_signal::FindSampleFormat(format_code);
    if (format == nullptr) {
        return 0;
    }
    // Holds one encoded sample, so it must be at least as long as the widest format's. The value
    // makes a round trip through it: written in the host format, then read back by that format's
    // own 16-bit conversion.
    uint8_t bytes[8] = {};
    format->encode(value, bytes);
    return format->to_s16(bytes);
}
