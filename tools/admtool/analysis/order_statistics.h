// Median and nearest-rank percentiles of a sample.
#ifndef ADMTOOL_ANALYSIS_ORDER_STATISTICS_H
#define ADMTOOL_ANALYSIS_ORDER_STATISTICS_H

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace admtool {

// Middle value; the mean of the two middle values for an even count. Needs a non-empty sample.
inline double Median(std::vector<double> values)
{
    const size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid), values.end());
    const double upper = values[mid];
    if (values.size() % 2 == 1) {
        return upper;
    }
    return (*std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid)) + upper) / 2.0;
}

// Nearest rank: the smallest value with at least `percent` % of the sample
// at or below it. Needs a non-empty sample.
inline double Percentile(std::vector<double> values, double percent)
{
    const auto rank = static_cast<size_t>(std::ceil(percent / 100.0 * static_cast<double>(values.size())));
    const size_t index = rank == 0 ? 0 : rank - 1;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
    return values[index];
}

// The median of the first `n` (at least 1) of a few values, on the stack:
// for windows that move once per detection, where a copy on the heap would
// cost more than the sort.
template <size_t N>
double SmallMedian(std::array<double, N> values, size_t n)
{
    for (size_t i = 1; i < n; ++i) {
        for (size_t j = i; j > 0 && values[j] < values[j - 1]; --j) {
            std::swap(values[j], values[j - 1]);
        }
    }
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

} // namespace admtool

#endif
