/*
 * Keeps the latest tap line of each stage and derives from two such lines the latency declared
 * between their stages.
 */
#include "analysis/declared_latency.h"

#include <algorithm>
#include <utility>

namespace admtool {

void DeclaredLatencies::Add(TapRecordLine record)
{
    const auto same = std::find_if(stages_.begin(), stages_.end(),
                                   [&](const TapRecordLine &stage) { return stage.tag == record.tag; });
    if (same == stages_.end()) {
        stages_.push_back(std::move(record));
    } else {
        *same = std::move(record);
    }
}

// The pointer is into the vector, so a later Add may invalidate it or change what it points to.
const TapRecordLine *DeclaredLatencies::Find(const StageTag &tag) const
{
    const auto found =
        std::find_if(stages_.begin(), stages_.end(), [&](const TapRecordLine &stage) { return stage.tag == tag; });
    return found == stages_.end() ? nullptr : &*found;
}

std::optional<double> DeclaredBetweenMs(const TapRecordLine &from, const TapRecordLine &to)
{
    // Input minimums of 5 then 25 rise by 20, output minimums of 40 then 25 fall by 15: the result
    // is 20.
    std::optional<double> declared;
    if (from.input.min_ms && to.input.min_ms) {
        declared = *to.input.min_ms - *from.input.min_ms;
    }
    if (from.output.min_ms && to.output.min_ms) {
        const double fall = *from.output.min_ms - *to.output.min_ms;
        declared = declared ? std::max(*declared, fall) : fall;
    }
    return declared;
}

} // namespace admtool
