// Cuts one stage's signal into the host's buffers, in the stage's sample
// format, and says when the host processes each one.
//
// Timing model: content frame m of the stage (the signal at the stage's
// rate, aligned with the source) passes the stage at origin + delay +
// m / rate. The stage's stream starts one silent buffer early, so that the
// library's first call, which only creates the detector, sees no burst; a
// whole-frame part of the delay is silence in front of the content, the
// rest shifts the buffer times. Buffer k is processed at the instant of its
// first frame. Where the buffer boundaries fall differs from stage to stage
// (a phase of 0 to buffer_frames - 1 frames, fixed by `phase_seed`), as it
// does between independent host threads, so buffer times rarely fall on a
// whole ms and the library's truncation shows.
//
// While cutting it records, per burst, where an ideal detector would put
// the peak: the earliest frame with the highest 16-bit value the library's
// conversion makes of the written bytes.
#ifndef ADMTOOL_SIM_STAGE_FEED_H
#define ADMTOOL_SIM_STAGE_FEED_H

#include <cstdint>
#include <vector>

#include "test_signal.h"
#include "sim/stage_plan.h"
#include "sim/stage_signal.h"

namespace admtool {

struct IdealPeak {
    bool found = false;  // the burst left the silence band at this stage
    int16_t value = INT16_MIN;
    int64_t content_frame = 0;
    long double instant_ns = 0;  // wall-clock instant of that frame
};

class StageFeed {
public:
    // `onset_ms`: the bursts' onsets in the source signal; `origin_ns`: wall
    // time of source time 0; `zero_threshold`: the library's silence band.
    StageFeed(const StagePlan &plan, const vemo_signal::TestSignal &source, const std::vector<double> &onset_ms,
              int64_t origin_ns, int zero_threshold, uint32_t phase_seed);

    const StagePlan &Plan() const { return plan_; }
    size_t BufferCount() const { return buffer_count_; }
    size_t NextIndex() const { return next_; }
    // When the host processes buffer `k`, ns since the epoch.
    int64_t BufferTimeNs(size_t k) const;
    // The next buffer's bytes, valid until the next call; BufferCount() times, in order.
    Result<const std::vector<uint8_t> *> NextBuffer();
    // Per burst; complete once every buffer has been cut.
    const std::vector<IdealPeak> &Peaks() const { return peaks_; }

    // How late the host handed buffer `k` over (real-time pacing only).
    void RecordLateness(size_t k, int64_t late_ns);
    // The lateness of the buffer that holds burst `burst`'s ideal peak: the
    // library dates the peak when it is handed over, not at its deadline.
    int64_t PeakLatenessNs(size_t burst) const;
    const std::vector<int64_t> &LatenessNs() const { return lateness_ns_; }

private:
    void Track(int64_t content_frame, int16_t value);

    StagePlan plan_;
    StageSignal signal_;
    int64_t origin_ns_;
    int zero_threshold_;
    long double delay_ns_;
    int64_t lead_frames_;
    size_t buffer_count_;
    size_t next_ = 0;
    std::vector<float> values_;
    std::vector<uint8_t> bytes_;
    std::vector<uint8_t> silence_;  // one buffer of it, in the stage's format
    std::vector<double> region_end_frames_;  // burst b owns content frames below region_end_frames_[b]
    size_t region_ = 0;
    std::vector<IdealPeak> peaks_;
    std::vector<int64_t> lateness_ns_;  // per buffer; empty unless recorded
};

} // namespace admtool

#endif
