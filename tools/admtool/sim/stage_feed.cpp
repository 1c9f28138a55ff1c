/*
 * Turns a stage's samples into encoded host buffers and, in the same pass, finds the peak each
 * burst should give. The constructor fixes the layout: lead-in, buffer count and the borders
 * between bursts. NextBuffer() then walks the signal strictly forwards and passes the encoded
 * values to Track(). Buffer times follow from the layout alone, while PeakLatenessNs() needs both
 * the finished peaks and the recorded lateness.
 */
#include "sim/stage_feed.h"

#include <cmath>
#include <limits>
#include <random>

namespace admtool {

// The lead is one buffer, the phase and the delay's whole frames: 480-frame buffers, phase 140 and
// 10 ms at 48000 Hz give 480 + 140 + 480 = 1100. The 1e-9 keeps a product just under a whole
// number from losing a frame. The raw mt19937 output is fixed by the standard, so a seed gives the
// same phase everywhere.
StageFeed::StageFeed(const StagePlan &plan, const vemo_signal::TestSignal &source, const std::vector<double> &onset_ms,
                     int64_t origin_ns, int zero_threshold, uint32_t phase_seed)
    : plan_(plan), signal_(plan, source), origin_ns_(origin_ns), zero_threshold_(zero_threshold),
      delay_ns_(static_cast<long double>(plan.delay_ms) * 1'000'000.0L),
      lead_frames_(plan.buffer_frames +
                   static_cast<int64_t>(std::mt19937(phase_seed)() % static_cast<uint32_t>(plan.buffer_frames)) +
                   static_cast<int64_t>(std::floor(plan.delay_ms * plan.rate_hz / 1000.0 + 1e-9))),
      peaks_(onset_ms.size())
{
    const double rate_per_ms = plan.rate_hz / 1000.0;
    for (size_t b = 0; b + 1 < onset_ms.size(); ++b) {
        region_end_frames_.push_back((onset_ms[b] + onset_ms[b + 1]) / 2.0 * rate_per_ms);
    }
    // The infinite last border ends the search loop in Track().
    region_end_frames_.push_back(std::numeric_limits<double>::infinity());
    // Enough buffers for the library to see more than 100 ms after the last
    // burst, whatever the buffer size.
    const auto content_frames = static_cast<int64_t>(
        std::ceil(static_cast<double>(source.LengthFrames()) / source.RateHz() * plan.rate_hz + 0.1 * plan.rate_hz));
    const int64_t frames = lead_frames_ + content_frames + 2 * int64_t{plan.buffer_frames};
    buffer_count_ = static_cast<size_t>((frames + plan.buffer_frames - 1) / plan.buffer_frames);
    values_.resize(static_cast<size_t>(plan.buffer_frames));
    bytes_.resize(plan.BufferBytes());
    silence_.resize(plan.BufferBytes());
    // Encoded rather than zero-filled, because silence is not zero bytes in every format, unsigned
    // 8-bit PCM for one.
    for (size_t at = 0; at < silence_.size(); at += plan.format->bytes) {
        plan.format->encode(0.0, silence_.data() + at);
    }
}

int64_t StageFeed::BufferTimeNs(size_t k) const
{
    // Negative during the lead-in: with a lead of 1100 frames at 48000 Hz and 10 ms delay, buffer
    // 0 falls 12,916,667 ns before the origin.
    const int64_t first_frame = static_cast<int64_t>(k) * plan_.buffer_frames - lead_frames_;
    return origin_ns_ + std::llround(delay_ns_ + static_cast<long double>(first_frame) * 1e9L / plan_.rate_hz);
}

void StageFeed::Track(int64_t content_frame, int16_t value)
{
    // Frames must arrive in ascending order, as region_ never goes back. Silent buffers are not
    // tracked, so one step may have to cross several borders.
    while (static_cast<double>(content_frame) >= region_end_frames_[region_]) {
        ++region_;
    }
    IdealPeak &peak = peaks_[region_];
    if (value >= -zero_threshold_ && value <= zero_threshold_) {
        return;  // quiet: every channel holds the same value
    }
    // The comparison is signed, so a deep trough never replaces a lower crest.
    if (!peak.found || value > peak.value) {  // strictly: among equal values the earliest frame stays
        peak.found = true;
        peak.value = value;
        peak.content_frame = content_frame;
        peak.instant_ns = static_cast<long double>(origin_ns_) + delay_ns_ +
                          static_cast<long double>(content_frame) * 1e9L / plan_.rate_hz;
    }
}

void StageFeed::RecordLateness(size_t k, int64_t late_ns)
{
    lateness_ns_.resize(buffer_count_, 0);
    lateness_ns_[k] = late_ns;
}

int64_t StageFeed::PeakLatenessNs(size_t burst) const
{
    // Adding the lead turns a content frame into a stream frame: content frame 5000 with lead 1100
    // is 6100, in buffer 12 of 480 frames.
    const auto k = static_cast<size_t>((peaks_[burst].content_frame + lead_frames_) / plan_.buffer_frames);
    return k < lateness_ns_.size() ? lateness_ns_[k] : 0;
}

Result<const std::vector<uint8_t> *> StageFeed::NextBuffer()
{
    const int64_t first = static_cast<int64_t>(next_++) * plan_.buffer_frames;
    const auto frames = static_cast<size_t>(plan_.buffer_frames);
    // Silence before the content, then the content itself.
    const int64_t silent = std::min<int64_t>(static_cast<int64_t>(frames), std::max<int64_t>(0, lead_frames_ - first));
    // With a lead of 1100, buffer 2 starts at frame 960 and takes 140 silent frames, then 340 of
    // content. A buffer wholly inside the lead pulls 0 frames, so the signal does not advance.
    std::fill(values_.begin(), values_.begin() + silent, 0.0f);
    const Result<bool> sound = signal_.Pull(values_.data() + silent, frames - static_cast<size_t>(silent));
    if (!sound) {
        return sound.error();
    }
    if (!*sound) {
        bytes_ = silence_;  // nothing to encode, and nothing an ideal detector would take for a peak
        return &bytes_;
    }

    const auto channels = static_cast<size_t>(plan_.channels);
    vemo_signal::EncodeOnEveryChannel(*plan_.format, values_.data(), frames, channels, bytes_.data());
    const size_t frame_bytes = plan_.format->bytes * channels;
    for (size_t f = 0; f < frames; ++f) {
        const int64_t content_frame = first + static_cast<int64_t>(f) - lead_frames_;
        if (content_frame >= 0) {
            // Reads back the first channel's encoded bytes, so the format's rounding counts
            // towards the peak.
            Track(content_frame, plan_.format->to_s16(bytes_.data() + f * frame_bytes));
        }
    }
    return &bytes_;
}

} // namespace admtool
