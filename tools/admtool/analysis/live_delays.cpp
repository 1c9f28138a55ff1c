/*
 * Turns a completed burst into delays from its stream's reference stage to the other stages in it.
 * References asked for are set at construction; others are learnt by Of and kept until Forget.
 */
#include "analysis/live_delays.h"

#include <algorithm>

namespace admtool {

LiveDelays::LiveDelays(const std::vector<StageTag> &references)
{
    for (const auto &reference : references) {
        // For two references with the same handle, the last one wins.
        references_[reference.handle] = reference.stage;
        asked_.insert(reference.handle);
    }
}

void LiveDelays::Forget(int32_t handle)
{
    if (asked_.count(handle) == 0) {
        references_.erase(handle);
    }
}

std::vector<LiveDelay> LiveDelays::Of(const CompletedBurst &completed)
{
    const StreamBursts &stream = *completed.stream;
    // A copy, since sorting must not reorder the grouper's own burst.
    std::vector<StageInstant> members = completed.burst->members;
    std::sort(members.begin(), members.end(),
              [](const StageInstant &a, const StageInstant &b) { return a.instant_ms < b.instant_ms; });
    std::vector<LiveDelay> delays;
    // A burst only a dropped stage saw has no members left.
    if (members.empty() || (members.size() < 2 && references_.count(stream.handle) == 0)) {
        return delays;
    }
    // emplace leaves an existing reference alone, so the earliest member is used only for a stream
    // without one. With render at 100 and hal at 112, render becomes the reference and hal's delay
    // is 12; a later burst with hal first gives a negative delay.
    const std::string &reference = references_.emplace(stream.handle, stream.stages[members.front().stage]).first->second;
    const auto from = std::find_if(members.begin(), members.end(),
                                   [&](const StageInstant &m) { return stream.stages[m.stage] == reference; });
    if (from == members.end()) {
        return delays;  // the reference missed this burst
    }
    for (const auto &member : members) {
        if (&member != &*from) {
            delays.push_back(LiveDelay{completed.number, from->instant_ms, StageTag{stream.handle, reference},
                                       StageTag{stream.handle, stream.stages[member.stage]},
                                       member.instant_ms - from->instant_ms});
        }
    }
    return delays;
}

std::vector<StageTag> LiveDelays::References() const
{
    std::vector<StageTag> out;
    for (const auto &[handle, stage] : references_) {
        out.push_back(StageTag{handle, stage});
    }
    return out;
}

} // namespace admtool
