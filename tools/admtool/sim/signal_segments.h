// A test signal is silence but for its bursts, so each stage's signal is
// kept as the stretches that are not silent, in frame order: resampling
// then costs what the bursts cost, not what the hours of silence between
// them would.
#ifndef ADMTOOL_SIM_SIGNAL_SEGMENTS_H
#define ADMTOOL_SIM_SIGNAL_SEGMENTS_H

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "result.h"
#include "test_signal.h"

namespace admtool {

// Mono samples from `first_frame` on; silence around it.
struct Segment {
    int64_t first_frame = 0;
    std::vector<float> samples;

    int64_t EndFrame() const { return first_frame + static_cast<int64_t>(samples.size()); }
};

// The next segment, none once the source has ended, or why it cannot be made.
using NextSegment = Result<std::optional<Segment>>;

// Segments in frame order, none overlapping the one before.
class SegmentSource {
public:
    virtual ~SegmentSource() = default;
    virtual NextSegment Next() = 0;
};

// The bursts of a test signal; bursts that overlap form one segment.
class BurstSegments final : public SegmentSource {
public:
    explicit BurstSegments(const vemo_signal::TestSignal &signal) : signal_(signal) {}
    NextSegment Next() override;

private:
    const vemo_signal::TestSignal &signal_;
    size_t next_burst_ = 0;
};

// `upstream` at `from_hz`, resampled to `to_hz` with libsamplerate's sinc
// converter through its full-buffer interface, one padded stretch at a
// time. Each stretch starts on an input frame whose output time is a whole
// output frame, and is padded with silence beyond the converter's reach,
// so the result is the one a single conversion of the whole signal gives:
// output frame m lies at input time m * from_hz / to_hz. A conversion
// libsamplerate cannot do is an error of the first Next().
class ResampledSegments final : public SegmentSource {
public:
    ResampledSegments(std::unique_ptr<SegmentSource> upstream, int from_hz, int to_hz);
    NextSegment Next() override;

private:
    std::unique_ptr<SegmentSource> upstream_;
    int from_hz_;
    int to_hz_;
    int64_t input_step_;   // input frames per `output_step_` output frames, in lowest terms
    int64_t output_step_;
    int64_t pad_frames_;   // silence kept on either side of a stretch, in input frames
    double ratio_;
    bool started_ = false;
    std::optional<Segment> lookahead_;
};

// Follows a segment source frame by frame.
class SegmentReader {
public:
    explicit SegmentReader(std::unique_ptr<SegmentSource> source);

    // The next `frames` frames; false when they are all silent.
    Result<bool> Pull(float *out, size_t frames);

private:
    std::unique_ptr<SegmentSource> source_;
    bool started_ = false;
    std::optional<Segment> current_;
    int64_t position_ = 0;
};

} // namespace admtool

#endif
