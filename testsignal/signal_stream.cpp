/*
 * Renders bursts piece by piece: each call draws the onsets before its end, renders the bursts
 * still sounding, drops the finished ones and moves the position on. Onsets are kept in ms and the
 * position in frames, so a new rate converts only the position.
 */
#include "signal_stream.h"

#include <algorithm>

namespace vemo_signal {

SignalStream::SignalStream(const ScheduleOptions &schedule, const ShapeOptions &shape, double rate_hz)
    : shape_(shape),
      rate_hz_(rate_hz),
      period_ms_(schedule.period_ms),
      bursts_(schedule.bursts),
      intervals_(schedule),
      next_onset_ms_(schedule.period_ms)
{
    // Bursts overlap only when one lasts longer than an interval.
    sounding_onsets_ms_.reserve(4);
}

size_t SignalStream::Render(double *out, size_t count)
{
    const int64_t first = position_frames_;
    const int64_t wanted_end = first + static_cast<int64_t>(count);
    // Draws no further than the piece needs, so the interval sequence is the same however the
    // stream is cut.
    while (!AllDrawn() && MsToFrame(next_onset_ms_, rate_hz_) < wanted_end) {
        sounding_onsets_ms_.push_back(next_onset_ms_);
        last_onset_ms_ = next_onset_ms_;
        ++drawn_;
        next_onset_ms_ += intervals_.NextMs();
    }
    // Once the last burst is drawn, the stream ends a period after its onset; later calls render 0
    // frames.
    const int64_t end = AllDrawn() ? std::min(wanted_end, MsToFrame(last_onset_ms_ + period_ms_, rate_hz_)) : wanted_end;
    const size_t rendered = end > first ? static_cast<size_t>(end - first) : 0;

    std::fill(out, out + rendered, 0.0);
    const int64_t burst_frames = BurstFrames(shape_, rate_hz_);
    for (const double onset_ms : sounding_onsets_ms_) {
        RenderBurst(shape_, rate_hz_, MsToFrame(onset_ms, rate_hz_), first, out, rendered);
    }
    const int64_t rendered_end = first + static_cast<int64_t>(rendered);
    sounding_onsets_ms_.erase(std::remove_if(sounding_onsets_ms_.begin(), sounding_onsets_ms_.end(),
                                             [&](double onset_ms) {
                                                 // A burst reaching past this piece stays for the
                                                 // next call.
                                                 return MsToFrame(onset_ms, rate_hz_) + burst_frames <= rendered_end;
                                             }),
                              sounding_onsets_ms_.end());
    position_frames_ = rendered_end;
    return rendered;
}

void SignalStream::SetRate(double rate_hz)
{
    // Needs the old rate, so it comes before the assignment: frame 48000 at 48 kHz is 1000 ms,
    // frame 44100 at 44.1 kHz.
    position_frames_ = MsToFrame(static_cast<double>(position_frames_) * 1000.0 / rate_hz_, rate_hz);
    rate_hz_ = rate_hz;
}

} // namespace vemo_signal
