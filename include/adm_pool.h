// The registry that owns every detector of the process, keyed by tag.
//
// Locking contract: lookup (GetActivePtr) and the analysis of the detector it
// finds run under Lock() held shared by the caller, so detectors are analysed
// in parallel and none can be destroyed while in use; Open and Erase take it
// exclusively themselves. It is the library's only lock: never take it twice.
#ifndef VEMO_ADM_POOL_H
#define VEMO_ADM_POOL_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "audio_delay_measurement.h"

namespace AdmAudioDelayMeasurement {

// T is constructible from its tag (a std::string) and answers GetTag().
template <typename T>
class ADMPool {
public:
    ADMPool() = default;
    ADMPool(const ADMPool &) = delete;
    ADMPool &operator=(const ADMPool &) = delete;

    // Destroys the detectors from the last opened to the first.
    virtual ~ADMPool()
    {
        while (!entries.empty()) {
            entries.pop_back();
        }
    }

    // "handle=<decimal io handle>:<stage>"; touches no pool state.
    static std::string GetFullTag(int32_t ioHandle, const std::string &stage)
    {
        return HandleKey(ioHandle) + stage;
    }

    // The first detector opened with exactly this tag, or null. The caller
    // holds Lock(); the pointer is valid while the lock is held shared.
    T *GetActivePtr(const std::string &fullTag) const
    {
        for (const auto &entry : entries) {
            if (entry->GetTag() == fullTag) {
                return entry.get();
            }
        }
        return nullptr;
    }

    // Adds a detector for the pair without looking for one with the same tag:
    // two threads that miss the same new pair both add one, and lookups then
    // find the earlier. The detector is built before the lock is taken.
    void Open(int32_t ioHandle, const std::string &stage)
    {
        auto detector = std::make_unique<T>(GetFullTag(ioHandle, stage));
        std::unique_lock<std::shared_mutex> exclusive(lock);
        entries.push_back(std::move(detector));
        count.store(static_cast<int32_t>(entries.size()));
    }

    // Destroys every detector of the io handle, keeping the others in order;
    // returns how many were removed. "handle=1:" does not match handle=12:.
    int32_t Erase(int32_t ioHandle)
    {
        const std::string key = HandleKey(ioHandle);
        std::unique_lock<std::shared_mutex> exclusive(lock);
        // Decide before changing anything: reading a tag may fail to allocate,
        // and the entries must then stay as they were.
        std::vector<bool> belongs;
        belongs.reserve(entries.size());
        for (const auto &entry : entries) {
            belongs.push_back(entry->GetTag().compare(0, key.size(), key) == 0);
        }
        int32_t removed = 0;
        auto kept = entries.begin();
        for (size_t i = 0; i < entries.size(); ++i) {
            if (belongs[i]) {
                entries[i].reset();
                ++removed;
            } else {
                *kept++ = std::move(entries[i]);
            }
        }
        entries.erase(kept, entries.end());
        count.store(static_cast<int32_t>(entries.size()));
        return removed;
    }

    std::shared_mutex &Lock() { return lock; }
    // Number of detectors; safe to read without the lock.
    int32_t Count() const { return count.load(); }

private:
    static std::string HandleKey(int32_t ioHandle) { return "handle=" + std::to_string(ioHandle) + ":"; }

    std::vector<std::unique_ptr<T>> entries;  // in the order opened; guarded by lock
    std::atomic<int32_t> count{0};            // entries.size(), written under the exclusive lock
    std::shared_mutex lock;
};

// The process's pool, created at the first call. Empty once the library's
// own reference has been released (at unload or exit), so that late callers
// find nothing to touch. Never throws.
VEMO_ADM_EXPORT std::shared_ptr<ADMPool<AudioDelayMeasurement>> GetADMPoolInstance();

} // namespace AdmAudioDelayMeasurement

#endif // VEMO_ADM_POOL_H
