/*
 * Routes each detection to the grouper of its io handle and gathers bursts, counts and periods
 * from all of them. When a new stream would exceed the limit, the one that has gone longest
 * without a detection is dropped. Its grouper waits in dropping_ until TakeCompleted hands on its
 * bursts, then in dropped_ until the next Add, so that pointers to them stay valid in between.
 */
#include "analysis/burst_grouper.h"

#include <algorithm>
#include <limits>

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

// The streams must be sorted by handle, as Streams() returns them from its map.
const StreamBursts *FindStream(const std::vector<const StreamBursts *> &streams, int32_t handle)
{
    const auto it = std::lower_bound(streams.begin(), streams.end(), handle,
                                     [](const StreamBursts *stream, int32_t h) { return stream->handle < h; });
    return it != streams.end() && (*it)->handle == handle ? *it : nullptr;
}

BurstGrouper::BurstGrouper(const GroupingOptions &options) : options_(options) {}

// Defined here because unique_ptr needs the complete StreamGrouper to delete it, and the header
// only declares it.
BurstGrouper::~BurstGrouper() = default;

void BurstGrouper::Add(int32_t handle, std::string_view stage, double instant_ms)
{
    dropped_.clear();  // their bursts, handed on, were valid until this call
    // Consecutive detections of one stream skip the lookup. Map entries do not move when others
    // come or go, so last_ goes stale only when its own entry is erased.
    if (last_ == nullptr || last_->grouper->Bursts().handle != handle) {
        auto found = streams_.find(handle);
        if (found == streams_.end()) {
            // Room is made before the insertion: a new entry's last_line of 0 would make it the
            // oldest.
            if (streams_.size() >= options_.max_kept_streams) {
                DropLeastRecentStream();
            }
            found = streams_.emplace(handle, KeptStream{std::make_unique<StreamGrouper>(handle, options_), 0}).first;
        }
        last_ = &found->second;
    }
    last_->last_line = ++lines_;
    last_->grouper->Add(last_->grouper->StageIndex(stage), instant_ms);
    latest_ms_ = std::max(latest_ms_.value_or(instant_ms), instant_ms);
}

// Streams whose last lines are 7, 3 and 9 lose the one with 3.
void BurstGrouper::DropLeastRecentStream()
{
    auto oldest = streams_.begin();
    for (auto it = streams_.begin(); it != streams_.end(); ++it) {
        oldest = it->second.last_line < oldest->second.last_line ? it : oldest;
    }
    if (oldest == streams_.end()) {
        return;
    }
    if (&oldest->second == last_) {
        last_ = nullptr;
    }
    // Held-back detections are placed before the counts are copied, as the copy is not refreshed
    // later.
    oldest->second.grouper->Finish();
    const GroupingCounts &counts = oldest->second.grouper->Counts();
    dropped_counts_.duplicates += counts.duplicates;
    dropped_counts_.extra += counts.extra;
    dropped_counts_.late += counts.late;
    dropping_.push_back(std::move(oldest->second.grouper));
    dropped_handles_.push_back(oldest->first);
    ++dropped_streams_;
    streams_.erase(oldest);
}

void BurstGrouper::Finish()
{
    for (auto &[handle, stream] : streams_) {
        stream.grouper->Finish();
    }
}

std::vector<CompletedBurst> BurstGrouper::TakeCompleted(std::optional<double> now_ms)
{
    std::vector<CompletedBurst> completed;
    for (auto &stream : dropping_) {
        // An infinite now lets no burst wait for further detections, as none can reach this
        // grouper any more.
        stream->TakeCompleted(std::numeric_limits<double>::infinity(), completed);
        dropped_.push_back(std::move(stream));
    }
    dropping_.clear();
    for (auto &[handle, stream] : streams_) {
        stream.grouper->TakeCompleted(now_ms, completed);
    }
    return completed;
}

std::vector<const StreamBursts *> BurstGrouper::Streams() const
{
    std::vector<const StreamBursts *> out;
    out.reserve(streams_.size());
    for (const auto &[handle, stream] : streams_) {
        out.push_back(&stream.grouper->Bursts());
    }
    return out;
}

GroupingCounts BurstGrouper::Counts() const
{
    // Starting from the dropped streams' counts keeps the totals from falling when a stream goes.
    GroupingCounts total = dropped_counts_;
    for (const auto &[handle, stream] : streams_) {
        total.duplicates += stream.grouper->Counts().duplicates;
        total.extra += stream.grouper->Counts().extra;
        total.late += stream.grouper->Counts().late;
    }
    return total;
}

std::optional<double> BurstGrouper::PeriodMs(int32_t handle) const
{
    const auto it = streams_.find(handle);
    return it == streams_.end() ? std::nullopt : it->second.grouper->PeriodMs();
}

} // namespace admtool
