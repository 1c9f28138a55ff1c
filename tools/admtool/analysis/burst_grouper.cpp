/*
 * Routes detections to one StreamGrouper per io handle, made at the handle's first detection, and
 * gathers their bursts, counts and periods. Add feeds the groupers, Finish and TakeCompleted move
 * them on, and results over several streams come in ascending order of handle because the map is
 * sorted.
 */
#include "analysis/burst_grouper.h"

#include <algorithm>

#include "analysis/stream_grouper.h"

namespace admtool {

std::optional<uint32_t> StreamBursts::FindStage(std::string_view stage) const
{
    const auto it = std::find(stages.begin(), stages.end(), stage);
    if (it == stages.end()) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(it - stages.begin());
}

BurstGrouper::BurstGrouper(const GroupingOptions &options) : options_(options) {}

// Defined here because unique_ptr needs the complete StreamGrouper to delete it, and the header
// only declares that type.
BurstGrouper::~BurstGrouper() = default;

void BurstGrouper::Add(int32_t handle, std::string_view stage, double instant_ms)
{
    // The lookup is skipped while the handle repeats. last_ stays valid as the map grows, since
    // the groupers sit behind unique_ptr and are not erased.
    if (last_ == nullptr || last_->Bursts().handle != handle) {
        auto &slot = streams_[handle];
        if (!slot) {
            slot = std::make_unique<StreamGrouper>(handle, options_);
        }
        last_ = slot.get();
    }
    last_->Add(last_->StageIndex(stage), instant_ms);
    // Streams may interleave out of time order, so an instant of 120 after 150 leaves 150.
    latest_ms_ = std::max(latest_ms_.value_or(instant_ms), instant_ms);
}

void BurstGrouper::Finish()
{
    for (auto &[handle, stream] : streams_) {
        stream->Finish();
    }
}

std::vector<CompletedBurst> BurstGrouper::TakeCompleted(std::optional<double> now_ms)
{
    std::vector<CompletedBurst> completed;
    for (auto &[handle, stream] : streams_) {
        stream->TakeCompleted(now_ms, completed);
    }
    return completed;
}

std::vector<const StreamBursts *> BurstGrouper::Streams() const
{
    std::vector<const StreamBursts *> out;
    out.reserve(streams_.size());
    for (const auto &[handle, stream] : streams_) {
        out.push_back(&stream->Bursts());
    }
    return out;
}

GroupingCounts BurstGrouper::Counts() const
{
    GroupingCounts total;
    for (const auto &[handle, stream] : streams_) {
        total.duplicates += stream->Counts().duplicates;
        total.extra += stream->Counts().extra;
        total.late += stream->Counts().late;
    }
    return total;
}

std::optional<double> BurstGrouper::PeriodMs(int32_t handle) const
{
    const auto it = streams_.find(handle);
    return it == streams_.end() ? std::nullopt : it->second->PeriodMs();
}


} // namespace admtool
