// The registry that owns every detector of the process, keyed by tag.
//
// Locking contract: lookup (GetActivePtr) and the analysis of the detector it
// finds run under Lock() held shared by the caller, so detectors are analysed
// in parallel and none can be destroyed while in use. Open and Erase take it
// exclusively themselves, and only for the moment their change takes: what
// they allocate, and the detectors Erase destroys, they make or free outside
// it, so readers wait for no allocation. Open and Erase are serialised among
// themselves by a mutex of their own that readers never touch.
#ifndef VEMO_ADM_POOL_H
#define VEMO_ADM_POOL_H

#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "adm_pool_lock.h"
#include "adm_thread_annotations.h"
#include "audio_delay_measurement.h"

namespace AdmAudioDelayMeasurement {

// A pair's tag as GetFullTag spells it, without the heap: the handle's key
// "handle=<decimal io handle>:" in a buffer of its own, and a view of the
// stage, which must outlive it. Compared as if the two were one string, so
// the audio thread can look a tag up whatever the stage's length.
class PairTag {
public:
    PairTag(int32_t ioHandle, std::string_view stage) : stage_(stage)
    {
        std::memcpy(key_, kPrefix, kPrefixBytes);
        char *end = std::to_chars(key_ + kPrefixBytes, key_ + sizeof(key_) - 1, ioHandle).ptr;
        *end++ = ':';
        keyBytes_ = static_cast<uint8_t>(end - key_);
    }

    // "handle=<decimal io handle>:", the head of every tag of the handle.
    std::string_view HandleKey() const { return std::string_view(key_, keyBytes_); }
    std::string ToString() const { return std::string(HandleKey()).append(stage_); }

    // Negative, zero or positive as `tag` sorts before, equals or sorts after
    // this tag, byte by byte.
    int CompareWith(std::string_view tag) const
    {
        const std::string_view key = HandleKey();
        const std::string_view head = tag.substr(0, key.size());
        if (const int order = head.compare(key); order != 0) {
            return order;
        }
        return tag.substr(head.size()).compare(stage_);
    }

private:
    static constexpr char kPrefix[] = "handle=";
    static constexpr size_t kPrefixBytes = sizeof(kPrefix) - 1;

    char key_[sizeof("handle=-2147483648:")];
    uint8_t keyBytes_;
    std::string_view stage_;
};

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
        return PairTag(ioHandle, stage).ToString();
    }

    // The first detector opened with exactly this tag, or null. The caller
    // holds Lock(); the pointer is valid while the lock is held shared.
    T *GetActivePtr(const std::string &fullTag) const VEMO_ADM_REQUIRES_SHARED(lock) { return Find(fullTag); }
    // The same for the tag of a pair, with no allocation: the audio thread's lookup.
    T *GetActivePtr(const PairTag &tag) const VEMO_ADM_REQUIRES_SHARED(lock) { return Find(tag); }

    // Adds a detector for the pair without looking for one with the same tag:
    // two threads that miss the same new pair both add one, and lookups then
    // find the earlier. The detector and its index entry are built before
    // any lock is taken.
    void Open(int32_t ioHandle, const std::string &stage) VEMO_ADM_EXCLUDES(writers, lock)
    {
        auto slot = std::make_unique<Slot>(GetFullTag(ioHandle, stage));
        TagIndex staging;
        staging.emplace(slot->detector.GetTag(), &slot->detector);
        typename TagIndex::node_type indexEntry = staging.extract(staging.begin());

        const ExclusiveHold<PoolMutex> turn(writers);
        entries.push_back(std::move(slot));  // readers never read `entries`
        const ExclusiveHold<PoolLock> exclusive(lock);
        // A tag already indexed keeps its earlier detector; the entry given
        // back is freed once the locks are released.
        indexEntry = firstByTag.insert(std::move(indexEntry)).node;
        count.store(static_cast<int32_t>(entries.size()));
    }

    // Destroys every detector of the io handle, keeping the others in order;
    // returns how many were removed. "handle=1:" does not match handle=12:.
    // The detectors are destroyed in the order they were opened, after the
    // exclusive lock is released.
    int32_t Erase(int32_t ioHandle) VEMO_ADM_EXCLUDES(writers, lock)
    {
        const PairTag handleOnly(ioHandle, {});
        const std::string_view key = handleOnly.HandleKey();
        std::vector<std::unique_ptr<Slot>> removed;
        std::vector<typename TagIndex::node_type> unindexed;
        {
            const ExclusiveHold<PoolMutex> turn(writers);
            // Decide and reserve before changing anything: reading a tag may
            // fail to allocate, and the entries must then stay as they were.
            std::vector<bool> belongs;
            belongs.reserve(entries.size());
            size_t matches = 0;
            for (const auto &entry : entries) {
                belongs.push_back(entry->detector.GetTag().compare(0, key.size(), key) == 0);
                matches += belongs.back() ? 1 : 0;
            }
            removed.reserve(matches);
            unindexed.reserve(matches);  // one index entry per tag at most
            auto kept = entries.begin();
            for (size_t i = 0; i < entries.size(); ++i) {
                if (belongs[i]) {
                    removed.push_back(std::move(entries[i]));
                } else {
                    *kept++ = std::move(entries[i]);
                }
            }
            entries.erase(kept, entries.end());

            const ExclusiveHold<PoolLock> exclusive(lock);
            // Every tag of the handle goes, duplicates included, and the
            // others keep their first detectors. The handle's tags sort
            // together from its key.
            auto tag = firstByTag.lower_bound(handleOnly);
            while (tag != firstByTag.end() && tag->first.compare(0, key.size(), key) == 0) {
                unindexed.push_back(firstByTag.extract(tag++));
            }
            count.store(static_cast<int32_t>(entries.size()));
        }
        unindexed.clear();
        for (auto &slot : removed) {
            slot.reset();
        }
        return static_cast<int32_t>(removed.size());
    }

    PoolLock &Lock() VEMO_ADM_RETURN_CAPABILITY(lock) { return lock; }
    // Number of detectors; safe to read without the lock.
    int32_t Count() const { return count.load(); }

private:
    // Orders tags byte by byte, given whole or as a pair's tag.
    struct TagOrder {
        using is_transparent = void;
        bool operator()(const std::string &a, const std::string &b) const { return a < b; }
        bool operator()(const std::string &a, const PairTag &b) const { return b.CompareWith(a) < 0; }
        bool operator()(const PairTag &a, const std::string &b) const { return a.CompareWith(b) > 0; }
    };

    template <typename Tag>
    T *Find(const Tag &tag) const VEMO_ADM_REQUIRES_SHARED(lock)
    {
        const auto found = firstByTag.find(tag);
        return found == firstByTag.end() ? nullptr : found->second;
    }

    // A detector on cache lines of its own: different pairs' detectors are
    // written by different threads at once and must not share a line.
    static constexpr size_t kCacheLineBytes = 64;
    struct alignas(kCacheLineBytes) Slot {
        explicit Slot(const std::string &tag) : detector(tag) {}
        T detector;
    };

    using TagIndex = std::map<std::string, T *, TagOrder>;

    PoolMutex writers;  // serialises Open and Erase
    // In the order opened. Only Open, Erase and the destructor touch it.
    std::vector<std::unique_ptr<Slot>> entries VEMO_ADM_GUARDED_BY(writers);
    // Each tag's first entry, so lookup does not walk `entries`.
    TagIndex firstByTag VEMO_ADM_GUARDED_BY(lock);
    std::atomic<int32_t> count{0};  // entries.size(), written under the exclusive lock
    PoolLock lock;
};

// The process's pool, created at the first call. Empty once the library's
// own reference has been released (at unload or exit), so that late callers
// find nothing to touch. Never throws.
VEMO_ADM_EXPORT std::shared_ptr<ADMPool<AudioDelayMeasurement>> GetADMPoolInstance();

} // namespace AdmAudioDelayMeasurement

#endif // VEMO_ADM_POOL_H
