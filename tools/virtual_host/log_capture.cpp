/*
 * Registers itself with the logger for its lifetime and keeps a copy of each record it is handed.
 * The mutex guards the list, so one thread may log while another reads or empties it.
 */
#include "log_capture.h"

#include <utility>

#include "virtual_clock.h"
#include "hilog.h"

namespace virtual_host {

LogCapture::LogCapture()
{
    // `this` travels as the user argument and comes back to OnRecord as `self`, so the object must
    // stay at its address until the destructor unregisters it.
    HiLogSetCapture([](const HiLogRecord *r, void *self) { OnRecord(r, self); }, this, 0);
}

LogCapture::~LogCapture() { HiLogSetCapture(nullptr, nullptr, 0); }

void LogCapture::OnRecord(const void *record, void *self)
{
    const auto *r = static_cast<const HiLogRecord *>(record);
    auto *capture = static_cast<LogCapture *>(self);
    // Read before taking the lock, so that waiting for the mutex does not make the time late.
    const int64_t wallNs = WallClockNs();
    std::lock_guard<std::mutex> lock(capture->mutex_);
    capture->records_.push_back(LogRecord{r->type, r->level, r->domain, r->tag != nullptr ? r->tag : "", r->moduleId,
                                          r->fmtOffset, r->message != nullptr ? r->message : "", wallNs});
}

std::vector<LogRecord> LogCapture::Records() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
}

std::vector<std::string> LogCapture::Messages() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    out.reserve(records_.size());
    for (const auto &r : records_) {
        out.push_back(r.message);
    }
    return out;
}

std::vector<LogRecord> LogCapture::Take()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Moves the list out and empties it under one lock; Records() followed by Clear() could lose a
    // record that arrives in between.
    return std::exchange(records_, {});
}

size_t LogCapture::Count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return records_.size();
}

void LogCapture::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    records_.clear();
}

} // namespace virtual_host
