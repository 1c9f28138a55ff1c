#include "analysis/burst_grouper.h"

#include "analysis/stream_grouper.h"

namespace admtool {

BurstGrouper::BurstGrouper(std::optional<double> period_hint_ms) : period_hint_ms_(period_hint_ms) {}

BurstGrouper::~BurstGrouper() = default;

void BurstGrouper::Add(int32_t handle, std::string_view stage, double instant_ms)
{
    if (last_ == nullptr || last_->Bursts().handle != handle) {
        auto &slot = streams_[handle];
        if (!slot) {
            slot = std::make_unique<StreamGrouper>(handle, period_hint_ms_);
        }
        last_ = slot.get();
    }
    last_->Add(last_->StageIndex(stage), instant_ms);
}

void BurstGrouper::Finish()
{
    for (auto &[handle, stream] : streams_) {
        stream->Finish();
    }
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
    }
    return total;
}

std::optional<double> BurstGrouper::PeriodMs(int32_t handle) const
{
    const auto it = streams_.find(handle);
    return it == streams_.end() ? std::nullopt : it->second->PeriodMs();
}

} // namespace admtool
