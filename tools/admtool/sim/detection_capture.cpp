/*
 * Collects log records through a process-wide hook for as long as the object lives. OnRecord
 * appends under the mutex that Take and Count also hold, so records may arrive while another
 * thread reads.
 */
#include "sim/detection_capture.h"

#include <time.h>

#include <utility>

#include "hilog.h"

namespace admtool {

DetectionCapture::DetectionCapture()
{
    HiLogSetCapture([](const HiLogRecord *record, void *self) { OnRecord(record, self); }, this, 0);
}

DetectionCapture::~DetectionCapture() { HiLogSetCapture(nullptr, nullptr, 0); }

void DetectionCapture::OnRecord(const void *record, void *self)
{
    const auto *r = static_cast<const HiLogRecord *>(record);
    // Timed before the lock is taken, so waiting for it does not shift the timestamp.
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    auto *capture = static_cast<DetectionCapture *>(self);
    std::lock_guard<std::mutex> lock(capture->mutex_);
    // Null texts become empty, as a std::string cannot be built from a null pointer.
    capture->records_.push_back(CapturedRecord{r->level, r->domain, r->tag != nullptr ? r->tag : "",
                                               r->message != nullptr ? r->message : "",
                                               int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec});
}

std::vector<CapturedRecord> DetectionCapture::Take()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Taking and clearing under one lock loses no record in between.
    return std::exchange(records_, {});
}

size_t DetectionCapture::Count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return records_.size();
}

} // namespace admtool
