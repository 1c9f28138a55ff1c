/*
 * Renders a signal's bursts on demand, converts their rate where asked, and lays the segments out
 * on a continuous frame timeline. Control runs backwards from the reader: SegmentReader asks its
 * source, a ResampledSegments asks its upstream, and BurstSegments at the far end renders the
 * samples. Each Next() uses up what it returns, so a source serves one consumer for one pass;
 * errors come back along the same calls.
 */
#include "sim/signal_segments.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include <fmt/format.h>

namespace admtool {
namespace {

// kReachFrames below was measured with this converter, so a different quality needs its reach
// measured again.
constexpr int kConverter = SRC_SINC_MEDIUM_QUALITY;
// The converter's response reaches about 46 input frames to either side
// of an input frame (measured), stretched by the ratio when it narrows the
// band; twice that and more is kept.
constexpr double kReachFrames = 128.0;

// Rounds towards minus infinity, where integer division alone would round towards zero: with step
// 160, -100 gives -160. `step` must be positive.
int64_t FloorTo(int64_t value, int64_t step) { return value >= 0 ? value / step * step : -((-value + step - 1) / step) * step; }
int64_t CeilTo(int64_t value, int64_t step) { return -FloorTo(-value, step); }

// The source's next segment into `into`, none once it has ended.
Status TakeNext(SegmentSource &source, std::optional<Segment> &into)
{
    NextSegment next = source.Next();
    if (!next) {
        return next.error();
    }
    into = std::move(*next);
    return Done{};
}

} // namespace

NextSegment BurstSegments::Next()
{
    const std::vector<int64_t> &onsets = signal_.OnsetFrames();
    if (next_burst_ == onsets.size()) {
        return std::optional<Segment>();
    }
    const int64_t first = onsets[next_burst_];
    int64_t end = first + signal_.BurstFrames();
    // Relies on ascending onsets. With 480-frame bursts at 0, 300 and 780, the first two merge
    // into frames 0 to 780; the third only touches that end, so it starts the next segment.
    for (++next_burst_; next_burst_ < onsets.size() && onsets[next_burst_] < end; ++next_burst_) {
        end = std::max(end, onsets[next_burst_] + signal_.BurstFrames());
    }
    std::vector<double> values(static_cast<size_t>(end - first));
    signal_.Render(first, values.data(), values.size());
    return std::optional<Segment>(Segment{first, std::vector<float>(values.begin(), values.end())});
}

ResampledSegments::ResampledSegments(std::unique_ptr<SegmentSource> upstream, int from_hz, int to_hz)
    : upstream_(std::move(upstream)), from_hz_(from_hz), to_hz_(to_hz), ratio_(static_cast<double>(to_hz) / from_hz)
{
    // 48000 to 44100 Hz has the common divisor 300, so 160 input frames match 147 output frames,
    // and the padding is 128 / 0.91875 rounded up, 140 input frames.
    const int common = std::gcd(from_hz, to_hz);
    input_step_ = from_hz / common;
    output_step_ = to_hz / common;
    pad_frames_ = static_cast<int64_t>(std::ceil(kReachFrames * std::max(1.0, 1.0 / ratio_)));
}

NextSegment ResampledSegments::Next()
{
    if (!started_) {
        if (src_is_valid_ratio(ratio_) == 0) {
            return InternalError(fmt::format("libsamplerate cannot convert {} Hz to {} Hz", from_hz_, to_hz_));
        }
        started_ = true;
        if (Status advanced = TakeNext(*upstream_, lookahead_); !advanced) {
            return advanced.error();
        }
    }
    if (!lookahead_) {
        return std::optional<Segment>();
    }
    // One stretch of input: this segment and every later one whose padding
    // would overlap it.
    std::vector<Segment> parts;
    // Starting on a multiple of input_step_ makes the output position exact: a segment at 1000
    // with padding 140 and step 160 starts its window at 800, which is output frame 735 when
    // output_step_ is 147. Nothing exists before frame 0, hence the clamp.
    const int64_t window_first = std::max<int64_t>(0, FloorTo(lookahead_->first_frame - pad_frames_, input_step_));
    int64_t window_end = CeilTo(lookahead_->EndFrame() + pad_frames_, input_step_);
    parts.push_back(std::move(*lookahead_));
    for (;;) {
        if (Status advanced = TakeNext(*upstream_, lookahead_); !advanced) {
            return advanced.error();
        }
        // window_end is itself a multiple of input_step_, so a segment whose padding starts at or
        // after it also gets a window starting there or later, and output segments cannot overlap.
        // The segment that ends the loop stays in lookahead_ for the next call.
        if (!lookahead_ || lookahead_->first_frame - pad_frames_ >= window_end) {
            break;
        }
        window_end = CeilTo(lookahead_->EndFrame() + pad_frames_, input_step_);
        parts.push_back(std::move(*lookahead_));
    }
    std::vector<float> input(static_cast<size_t>(window_end - window_first), 0.0f);
    for (const Segment &part : parts) {
        std::copy(part.samples.begin(), part.samples.end(), input.begin() + (part.first_frame - window_first));
    }

    Segment out;
    out.first_frame = window_first / input_step_ * output_step_;
    out.samples.assign(static_cast<size_t>((window_end - window_first) / input_step_ * output_step_), 0.0f);
    SRC_DATA data{};
    data.data_in = input.data();
    data.input_frames = static_cast<long>(input.size());
    data.data_out = out.samples.data();
    data.output_frames = static_cast<long>(out.samples.size());
    data.src_ratio = ratio_;
    // src_simple starts from a fresh filter state each time, so nothing carries over between
    // stretches; the zero padding stands in for the neighbouring signal.
    if (const int error = src_simple(&data, kConverter, 1); error != 0) {
        return InternalError(std::string("libsamplerate: ") + src_strerror(error));
    }
    // Frames it did not produce lie in the padding: silence.
    return std::optional<Segment>(std::move(out));
}

SegmentReader::SegmentReader(std::unique_ptr<SegmentSource> source) : source_(std::move(source)) {}

Result<bool> SegmentReader::Pull(float *out, size_t frames)
{
    std::fill(out, out + frames, 0.0f);
    if (!started_) {
        started_ = true;
        if (Status advanced = TakeNext(*source_, current_); !advanced) {
            return advanced.error();
        }
    }
    const int64_t end = position_ + static_cast<int64_t>(frames);
    bool sound = false;
    while (current_ && current_->first_frame < end) {
        const int64_t from = std::max(position_, current_->first_frame);
        const int64_t to = std::min(end, current_->EndFrame());
        if (from < to) {
            std::copy(current_->samples.begin() + (from - current_->first_frame),
                      current_->samples.begin() + (to - current_->first_frame), out + (from - position_));
            sound = true;
        }
        // A segment that runs past this request is kept for the next one. Pulling frames 480 to
        // 960 from a segment covering 900 to 1500 copies 60 frames to offset 420, and the next
        // call goes on at 960.
        if (current_->EndFrame() > end) {
            break;
        }
        if (Status advanced = TakeNext(*source_, current_); !advanced) {
            return advanced.error();
        }
    }
    position_ = end;
    return sound;
}

} // namespace admtool
