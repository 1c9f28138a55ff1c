/*
 * Finds where a delay series jumps to another level, then measures the slope that remains within
 * the levels. FindDelayTrend gets the step positions first and frames them with 0 and the series
 * length; level medians and drift both work on the ranges between neighbouring bounds, so a jump
 * does not count as drift. The threshold for a step follows the noise of the same series.
 */
#include "analysis/delay_trend.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "analysis/order_statistics.h"

namespace admtool {
namespace {

// begin + kStepWindow must not pass the end of `values`; the loop limits in FindStepIndices see to
// that.
double StepWindowMedian(const std::vector<double> &values, size_t begin)
{
    std::array<double, kStepWindow> window{};
    std::copy(values.begin() + static_cast<std::ptrdiff_t>(begin),
              values.begin() + static_cast<std::ptrdiff_t>(begin + kStepWindow), window.begin());
    return SmallMedian(window, kStepWindow);
}

double WindowMedian(const std::vector<double> &values, size_t begin, size_t end)
{
    return Median(std::vector<double>(values.begin() + static_cast<std::ptrdiff_t>(begin),
                                      values.begin() + static_cast<std::ptrdiff_t>(end)));
}

// Robust noise of the series from its successive differences, so that the
// steps themselves do not count as noise.
double NoiseMs(const std::vector<double> &delays_ms)
{
    std::vector<double> differences;
    for (size_t i = 1; i < delays_ms.size(); ++i) {
        differences.push_back(delays_ms[i] - delays_ms[i - 1]);
    }
    // A steady drift adds about the same amount to each difference, so taking off the centre keeps
    // it out of the noise.
    const double centre = Median(differences);
    for (double &d : differences) {
        d = std::fabs(d - centre);
    }
    // 1.4826 turns a median absolute deviation into a standard deviation for normal noise. A
    // difference of two independent values spreads sqrt(2) times as wide as one value, hence the
    // division.
    constexpr double kMadToSigma = 1.4826;
    return kMadToSigma * Median(differences) / std::sqrt(2.0);
}

double WindowMean(const std::vector<double> &values, size_t begin, size_t end)
{
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i) {
        sum += values[i];
    }
    return sum / static_cast<double>(end - begin);
}

// A step is where the medians of the windows before and after differ by more
// than the threshold; medians ignore a single outlying burst. The medians
// change over several neighbouring positions of one step, so the step is
// put where the window means differ most.
std::vector<size_t> FindStepIndices(const std::vector<double> &delays_ms)
{
    const size_t n = delays_ms.size();
    std::vector<size_t> steps;
    // Leaving here also keeps n - kStepWindow from wrapping around in the loop below.
    if (n < 2 * kStepWindow) {
        return steps;
    }
    // Noise of 0.2 ms would give 1.2 ms, so the floor of 3 ms holds; noise of 1 ms raises the
    // threshold to 6 ms.
    const double threshold_ms = std::max(kSmallestStepMs, 6.0 * NoiseMs(delays_ms));
    bool in_run = false;
    size_t best = 0;
    double best_change = 0.0;
    // k is the first index of the later window. With 10 delays and windows of 3 it runs from 3 to
    // 7.
    for (size_t k = kStepWindow; k <= n - kStepWindow; ++k) {
        const double median_change =
            std::fabs(StepWindowMedian(delays_ms, k) - StepWindowMedian(delays_ms, k - kStepWindow));
        if (median_change > threshold_ms) {
            const double mean_change = std::fabs(WindowMean(delays_ms, k, k + kStepWindow) -
                                                 WindowMean(delays_ms, k - kStepWindow, k));
            // The first position of a run replaces `best` whatever its size, because best_change
            // still holds the value of the run before.
            if (!in_run || mean_change > best_change) {
                best = k;
                best_change = mean_change;
            }
            in_run = true;
            continue;
        }
        if (in_run) {
            steps.push_back(best);
            in_run = false;
        }
    }
    // Closes a run that lasts to the final position. For 10, 10, 10, 20, 20, 20 the one k is 3,
    // and its step is added here.
    if (in_run) {
        steps.push_back(best);
    }
    return steps;
}

std::optional<double> PooledDriftPpm(const std::vector<double> &times_ms, const std::vector<double> &delays_ms,
                                     const std::vector<size_t> &bounds)
{
    if (delays_ms.size() < 3) {
        return std::nullopt;
    }
    double sxy = 0.0;
    double sxx = 0.0;
    for (size_t s = 0; s + 1 < bounds.size(); ++s) {
        const size_t begin = bounds[s];
        const size_t end = bounds[s + 1];
        double mean_x = 0.0;
        double mean_y = 0.0;
        for (size_t i = begin; i < end; ++i) {
            // Times count from the level's first one, which keeps the sums small late in a long
            // log and leaves the slope unchanged.
            mean_x += times_ms[i] - times_ms[begin];
            mean_y += delays_ms[i];
        }
        mean_x /= static_cast<double>(end - begin);
        mean_y /= static_cast<double>(end - begin);
        for (size_t i = begin; i < end; ++i) {
            const double dx = times_ms[i] - times_ms[begin] - mean_x;
            sxy += dx * (delays_ms[i] - mean_y);
            sxx += dx * dx;
        }
    }
    if (sxx <= 0.0) {
        return std::nullopt;
    }
    // Both axes are in ms, so the slope is a plain ratio: 0.05 ms more delay over 1000 ms is 50
    // ppm.
    return sxy / sxx * 1e6;
}

} // namespace

DelayTrend FindDelayTrend(const std::vector<double> &times_ms, const std::vector<double> &delays_ms)
{
    DelayTrend trend;
    const std::vector<size_t> step_indices = FindStepIndices(delays_ms);
    std::vector<size_t> bounds{0};
    bounds.insert(bounds.end(), step_indices.begin(), step_indices.end());
    bounds.push_back(delays_ms.size());
    for (size_t s = 1; s + 1 < bounds.size(); ++s) {
        trend.steps.push_back(DelayStep{bounds[s], WindowMedian(delays_ms, bounds[s - 1], bounds[s]),
                                        WindowMedian(delays_ms, bounds[s], bounds[s + 1])});
    }
    trend.drift_ppm = PooledDriftPpm(times_ms, delays_ms, bounds);
    return trend;
}

} // namespace admtool
