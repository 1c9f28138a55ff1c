// A stage pair's delays counted into fixed buckets, in seconds, for a
// Prometheus histogram. The bounds are the same for every pair and every
// run, so histograms of many devices and builds can be summed.
#ifndef ADMTOOL_ANALYSIS_DELAY_HISTOGRAM_H
#define ADMTOOL_ANALYSIS_DELAY_HISTOGRAM_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace admtool {

// Upper bounds: 0.1 to 0.5 ms below the log's 1 ms resolution, then 1, 1.5,
// 2, 3, 5 and 7.5 per decade from 1 ms to 1 s, where audio delays lie, then
// up to 10 s for bursts far in flight. Above the last, only +Inf.
constexpr std::array<double, 25> kDelayBucketBoundsSeconds = {
    0.0001, 0.00025, 0.0005,                       //
    0.001,  0.0015,  0.002,  0.003, 0.005, 0.0075, //
    0.01,   0.015,   0.02,   0.03,  0.05,  0.075,  //
    0.1,    0.15,    0.2,    0.3,   0.5,   0.75,   //
    1.0,    2.5,     5.0,    10.0,
};

// A delay in whole microseconds: the log gives them to 10 us, and what
// lies below 1 us is the noise of adding times of day in floating point.
inline int64_t MicrosecondsOfMs(double ms) { return std::llround(ms * 1000.0); }
// The same in seconds, the metrics' unit: the double nearest the decimal.
inline double SecondsOfMs(double ms) { return static_cast<double>(MicrosecondsOfMs(ms)) / 1e6; }

class DelayHistogram {
public:
    // One more delay; a bucket holds the delays at most its bound.
    void Add(double delay_ms)
    {
        const int64_t us = MicrosecondsOfMs(delay_ms);
        const double seconds = static_cast<double>(us) / 1e6;
        const auto bound = std::lower_bound(kDelayBucketBoundsSeconds.begin(), kDelayBucketBoundsSeconds.end(), seconds);
        ++counts_[static_cast<size_t>(bound - kDelayBucketBoundsSeconds.begin())];
        ++count_;
        sum_us_ += us;
        negative_ = negative_ || us < 0;
    }

    // Delays at most kDelayBucketBoundsSeconds[i]; i = size(): all of them.
    uint64_t CumulativeCount(size_t i) const
    {
        uint64_t total = 0;
        for (size_t j = 0; j <= i && j < counts_.size(); ++j) {
            total += counts_[j];
        }
        return total;
    }
    uint64_t Count() const { return count_; }
    double SumSeconds() const { return static_cast<double>(sum_us_) / 1e6; }
    // A delay below 0 (two stages within the log's resolution of each
    // other, or listed the wrong way round): the sum is then no counter.
    bool AnyNegative() const { return negative_; }

private:
    std::array<uint64_t, kDelayBucketBoundsSeconds.size() + 1> counts_{};  // the last: above every bound
    uint64_t count_ = 0;
    int64_t sum_us_ = 0;  // whole, so that the sum has no rounding of its own
    bool negative_ = false;
};

} // namespace admtool

#endif
