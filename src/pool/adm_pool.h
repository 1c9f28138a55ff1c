// The registry that owns every detector of the process, keyed by tag.
//
// Readers never wait. A lookup (GetActivePtr) and the analysis of the
// detector it finds run while the caller is counted in on the pool's
// readers (a PoolReadHold on Readers()), and read an index that is never
// changed once published: a sorted array of tag -> detector. Open and Erase
// build a new index beside it, publish it with one pointer store, and free
// the one they replaced (and the detectors Erase removed) only once every
// reader that may still hold it has left. Writers are serialised by a
// priority-inheriting mutex that readers never touch, held only for the
// pointer moves; allocation happens outside it, and so does waiting for
// readers. Open does not wait for readers at all (it runs on audio threads):
// what it replaces is freed by a later writer, once the readers have left.
// Opens made at once build about once each: each sizes its block with room
// for the opens under way, and builds into it whatever they published first.
#ifndef VEMO_ADM_POOL_INDEX_H
#define VEMO_ADM_POOL_INDEX_H

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cache_line.h"
#include "pool/adm_pool_lock.h"
#include "pool/adm_reader_slots.h"
#include "pool/adm_thread_annotations.h"
#include "report_conventions.h"
#include "vemoadm/adm_pool.h"
#include "vemoadm/audio_delay_measurement.h"

namespace AdmAudioDelayMeasurement {

// A pair's tag, "handle=<decimal io handle>:<stage>", held as its two parts
// (the stage a view, which must outlive it), so that the audio thread looks
// a pair up without building its text.
class PairTag {
public:
    PairTag(int32_t ioHandle, std::string_view stage) : ioHandle_(ioHandle), stage_(stage) {}

    int32_t IoHandle() const { return ioHandle_; }
    std::string_view Stage() const { return stage_; }
    std::string ToString() const
    {
        Decimal handle(ioHandle_);
        std::string tag;
        tag.reserve(kTagHandlePrefix.size() + handle.Text().size() + 1 + stage_.size());
        // Returned by name: append's reference would be copied.
        tag.append(kTagHandlePrefix).append(handle.Text()).append(1, kTagStageSeparator).append(stage_);
        return tag;
    }

    // The pair a whole tag names; false for a text GetFullTag never makes
    // (another head, a number out of range or not in its shortest form).
    static bool Parse(std::string_view tag, int32_t &ioHandle, std::string_view &stage)
    {
        if (tag.substr(0, kTagHandlePrefix.size()) != kTagHandlePrefix) {
            return false;
        }
        const char *digits = tag.data() + kTagHandlePrefix.size();
        const char *end = tag.data() + tag.size();
        int32_t value = 0;
        const std::from_chars_result parsed = std::from_chars(digits, end, value);
        if (parsed.ec != std::errc() || parsed.ptr == end || *parsed.ptr != kTagStageSeparator ||
            Decimal(value).Text() != std::string_view(digits, static_cast<size_t>(parsed.ptr - digits))) {
            return false;
        }
        ioHandle = value;
        stage = std::string_view(parsed.ptr + 1, static_cast<size_t>(end - parsed.ptr - 1));
        return true;
    }

private:
    // An io handle in decimal, with a minus sign when negative.
    class Decimal {
    public:
        explicit Decimal(int32_t value) : end_(std::to_chars(text_, text_ + sizeof(text_), value).ptr) {}
        std::string_view Text() const { return std::string_view(text_, static_cast<size_t>(end_ - text_)); }

    private:
        char text_[sizeof("-2147483648")] = {};
        const char *end_;
    };

    int32_t ioHandle_;
    std::string_view stage_;
};

// T is constructible from its tag (a std::string).
template <typename T>
class ADMPool {
public:
    using Clock = ReaderSlots::Clock;

    // How long an Erase waits for the readers that may still use what it
    // removed: far longer than any call takes, unless its thread is stopped
    // or stuck inside (a signal handler that deadlocked it, say).
    static constexpr std::chrono::milliseconds kEraseReaderWait{2000};

    // A pool with readers of its own; its Erase waits `eraseReaderWait` at
    // most.
    explicit ADMPool(Clock::duration eraseReaderWait = kEraseReaderWait)
        : ownReaders_(std::make_unique<ReaderSlots>()), readers_(*ownReaders_), eraseReaderWait_(eraseReaderWait)
    {
    }
    // A pool whose readers count themselves in on `readers`, which outlive
    // it: the library's pool shares them with its entry points' gate.
    explicit ADMPool(ReaderSlots &readers) : readers_(readers), eraseReaderWait_(kEraseReaderWait) {}
    ADMPool(const ADMPool &) = delete;
    ADMPool &operator=(const ADMPool &) = delete;

    // Destroys the detectors from the last opened to the first. No reader
    // may be inside.
    virtual ~ADMPool() VEMO_ADM_NO_THREAD_SAFETY_ANALYSIS
    {
        if (Run *newest = index_.load(std::memory_order_relaxed)) {
            // The runs are the pool's alone now: each sorted by opening,
            // latest first, and the two walked together.
            Run *older = const_cast<Run *>(newest->older);
            const auto latestFirst = [](const Entry &a, const Entry &b) { return a.holder->serial > b.holder->serial; };
            Entry *a = newest->Entries();
            Entry *aEnd = a + newest->size;
            Entry *b = older == nullptr ? nullptr : older->Entries();
            Entry *bEnd = older == nullptr ? nullptr : b + older->size;
            std::sort(a, aEnd, latestFirst);
            std::sort(b, bEnd, latestFirst);
            while (a != aEnd || b != bEnd) {
                Entry *next = b == bEnd || (a != aEnd && latestFirst(*a, *b)) ? a++ : b++;
                delete next->holder;
            }
            Retire(newest, nullptr);
        }
        FreeRuns(limboWaiting_);
        FreeRuns(limboNext_);
        DeleteHolders(unfreed_);
    }

    // "handle=<decimal io handle>:<stage>"; touches no pool state.
    static std::string GetFullTag(int32_t ioHandle, const std::string &stage)
    {
        return PairTag(ioHandle, stage).ToString();
    }

    // The first detector opened with exactly this tag, or null. The caller
    // is counted in on Readers() (a PoolReadHold); the pointer is valid until
    // it leaves.
    T *GetActivePtr(const std::string &fullTag) const VEMO_ADM_REQUIRES_SHARED(readers_)
    {
        int32_t ioHandle = 0;
        std::string_view stage;
        return PairTag::Parse(fullTag, ioHandle, stage) ? Find(ioHandle, stage) : nullptr;
    }
    // The same for the tag of a pair, with no allocation: the audio thread's lookup.
    T *GetActivePtr(const PairTag &tag) const VEMO_ADM_REQUIRES_SHARED(readers_)
    {
        return Find(tag.IoHandle(), tag.Stage());
    }

    // Adds a detector for the pair without looking for one with the same tag:
    // two threads that miss the same new pair both add one, and lookups then
    // find the earlier. Never waits for readers.
    void Open(int32_t ioHandle, const std::string &stage) VEMO_ADM_EXCLUDES(writers_)
    {
        (void)Open(ioHandle, stage, [] { return true; }, nullptr);
    }
    // The same, adding nothing unless `admit()`, asked under the writers'
    // exclusion, says yes. `caller` is the ticket of a hold the caller has,
    // through which it uses nothing found (or null).
    template <typename Admit>
    bool Open(int32_t ioHandle, const std::string &stage, Admit &&admit, const ReaderTicket *caller)
        VEMO_ADM_EXCLUDES(writers_)
    {
        std::unique_ptr<Holder> holder = std::make_unique<Holder>(ioHandle, stage);
        const Entry added{ioHandle, static_cast<uint32_t>(stage.size()), holder->Stage(), holder.get()};
        const OpenUnderWay underWay(opensUnderWay_);
        // Sized from a look without the exclusion, with room for the opens
        // under way ahead of this one, and built into under it whatever they
        // published meanwhile: opens made at once do not send one another
        // back to build again. Only a block that has become too small is
        // made again, larger.
        RunPtr next(Run::Make(PlannedCapacity(count_.load(std::memory_order_relaxed),
                                              newerEntries_.load(std::memory_order_relaxed), underWay.Ahead())));
        for (;;) {
            Run *freeable = nullptr;
            size_t wanted = 0;
            {
                const ExclusiveHold<PoolMutex> turn(writers_);
                if (!admit()) {
                    return false;
                }
                Run *current = index_.load(std::memory_order_relaxed);
                const Run *base = BaseOf(current);
                const Run *newer = base == current ? nullptr : current;
                const size_t total = SizeOf(base) + SizeOf(newer);
                switch (BuildFor(total, SizeOf(newer), next->capacity)) {
                case Build::Flat:
                    next->size = Merge(base, newer, next->Entries());
                    break;
                case Build::Newer:
                    next->older = base;
                    next->size = Merge(nullptr, newer, next->Entries());
                    break;
                case Build::None:
                    wanted = std::max(2 * next->capacity,
                                      PlannedCapacity(total, SizeOf(newer), opensUnderWay_.load(std::memory_order_relaxed)));
                    break;
                }
                if (wanted == 0) {
                    InsertAfterEqualTags(*next, added);
                    holder->serial = nextSerial_++;
                    Publish(next.Release(), current);
                    (void)holder.release();  // the index owns it now
                    count_.store(static_cast<int32_t>(total + 1));
                    freeable = Reclaim(caller);
                }
            }
            if (wanted != 0) {
                next.Reset(Run::Make(wanted));
                continue;
            }
            FreeRuns(freeable);
            return true;
        }
    }

    // What an Erase removed, and how many of those it left allocated.
    struct Erased {
        int32_t removed;
        int32_t unfreed;
    };

    // Destroys every detector of the io handle, keeping the others; returns
    // how many were removed. "handle=1:" does not match handle=12:. Waits for
    // the readers that may still use them, then destroys them in the order
    // they were opened. A reader that has not left within the pool's wait
    // (kEraseReaderWait) holds them, and what they replaced, allocated: they
    // are unfreed, the Erase returns, and later Erases do not wait for that
    // reader again while it stays; once it has left, a later Erase frees
    // them. Not for a caller counted in on Readers().
    int32_t Erase(int32_t ioHandle) VEMO_ADM_EXCLUDES(writers_, readers_)
    {
        return Erase(ioHandle, [] {}, nullptr).removed;
    }
    // The same, calling `onEmpty()` under the writers' exclusion when no
    // detector is left. `caller` as for Open.
    template <typename OnEmpty>
    Erased Erase(int32_t ioHandle, OnEmpty &&onEmpty, const ReaderTicket *caller) VEMO_ADM_EXCLUDES(writers_)
    {
        std::vector<Holder *> removed;
        RunPtr next(nullptr);
        for (;;) {
            const Shape shape = CurrentShape(ioHandle);
            if (shape.ofHandle == 0) {
                if (shape.Total() == 0) {
                    // Asked again under the exclusion: an Open may have come since.
                    const ExclusiveHold<PoolMutex> turn(writers_);
                    if (version_ != shape.version) {
                        continue;
                    }
                    onEmpty();
                }
                return Erased{0, 0};
            }
            // Made outside the exclusion, for the moves inside it, with room
            // for what the opens under way may add meanwhile.
            const size_t headroom = opensUnderWay_.load(std::memory_order_relaxed);
            removed.reserve(shape.ofHandle + headroom);
            next.Reset(Run::Make(shape.Total() - shape.ofHandle + headroom));
            uint64_t flip = 0;
            Run *freeable = nullptr;
            {
                const ExclusiveHold<PoolMutex> turn(writers_);
                Run *current = index_.load(std::memory_order_relaxed);
                const Run *base = BaseOf(current);
                const HandleRange inBase = RangeOf(base, ioHandle);
                const HandleRange inNewer = RangeOf(base == current ? nullptr : current, ioHandle);
                const size_t total = SizeOf(base) + SizeOf(base == current ? nullptr : current);
                const size_t ofHandle = inBase.Size() + inNewer.Size();
                if (ofHandle == 0 || total - ofHandle > next->capacity || ofHandle > removed.capacity()) {
                    continue;  // other writers changed the index past what was made
                }
                // Everything before the handle's tags, then everything after them.
                Entry *to = std::merge(inBase.begin, inBase.first, inNewer.begin, inNewer.first, next->Entries(), EntryBefore);
                to = std::merge(inBase.last, inBase.end, inNewer.last, inNewer.end, to, EntryBefore);
                next->size = static_cast<size_t>(to - next->Entries());
                for (const HandleRange &range : {inBase, inNewer}) {
                    for (const Entry *e = range.first; e != range.last; ++e) {
                        removed.push_back(e->holder);
                    }
                }
                Publish(next.Release(), current);
                count_.store(static_cast<int32_t>(total - ofHandle));
                if (total == ofHandle) {
                    onEmpty();
                }
                flip = flips_ + 1;  // the first flip after this publication
                freeable = Reclaim(caller);
            }
            FreeRuns(freeable);
            const auto count = static_cast<int32_t>(removed.size());
            if (!WaitForRemoved(flip, caller)) {
                KeepUnfreed(removed, flip);
                return Erased{count, count};
            }
            std::sort(removed.begin(), removed.end(), [](const Holder *a, const Holder *b) { return a->serial < b->serial; });
            for (Holder *holder : removed) {
                delete holder;
            }
            DeleteHolders(TakeUnfreedNoLongerRead());
            return Erased{count, 0};
        }
    }

    // Waits until every reader counted in before the call has left; false
    // once `deadline` has passed first. `caller` as for Open.
    bool WaitForReaders(Clock::time_point deadline, const ReaderTicket *caller = nullptr) VEMO_ADM_EXCLUDES(writers_)
    {
        uint64_t flip = 0;
        {
            const ExclusiveHold<PoolMutex> turn(writers_);
            flip = flips_ + 1;
            flipsWanted_ = std::max(flipsWanted_, flip);
        }
        return WaitForFlip(flip, caller, deadline);
    }

    // The readers a caller counts itself in on to use GetActivePtr.
    ReaderSlots &Readers() VEMO_ADM_RETURN_CAPABILITY(readers_) { return readers_; }
    // The writers' mutex: Open and Erase hold it for their pointer moves.
    PoolMutex &Writers() VEMO_ADM_RETURN_CAPABILITY(writers_) { return writers_; }
    // Number of detectors; safe to read anywhere.
    int32_t Count() const { return count_.load(); }
    // The longest an Erase waits for readers.
    Clock::duration EraseReaderWait() const { return eraseReaderWait_; }

    // fork: the parent holds the writers' side across it, so that the child
    // inherits no change half made; the child, whose only thread is the one
    // that forked, forgets the parent's readers and frees what they held at
    // its next change. What another thread's Open or Erase had in hand
    // outside the writers' mutex (a detector being opened, the detectors an
    // Erase waits to free) stays unfreed in the child: a known limit, as for
    // any memory a thread that the child does not have was holding.
    void PrepareFork() VEMO_ADM_ACQUIRE(writers_) { writers_.lock(); }
    void ParentAfterFork() VEMO_ADM_RELEASE(writers_) { writers_.unlock(); }
    void ChildAfterFork() VEMO_ADM_RELEASE(writers_) VEMO_ADM_NO_THREAD_SAFETY_ANALYSIS
    {
        writers_.ReinitAfterFork();
        readers_.ForgetReadersAfterFork();
        limboNext_ = Concatenated(limboWaiting_, limboNext_);
        limboWaiting_ = nullptr;
        flipOutstanding_ = false;
        drained_ = flips_;
        flipsWanted_ = flips_;
        stuckFlip_ = 0;
        unfreedFlip_ = std::min(unfreedFlip_, drained_);
    }

private:
    // A detector with its tag, the detector on cache lines of its own:
    // different pairs' detectors are written by different threads at once,
    // and lookups read the tags.
    struct Holder {
        Holder(int32_t ioHandle, const std::string &stage)
            : tag(GetFullTag(ioHandle, stage)), stageAt(tag.size() - stage.size()), detector(tag)
        {
        }
        const char *Stage() const { return tag.data() + stageAt; }

        alignas(kCacheLineBytes) const std::string tag;
        const size_t stageAt;
        uint64_t serial = 0;  // order of opening; set before the holder is published
        Holder *nextUnfreed = nullptr;  // in the list of removed holders left unfreed
        alignas(kCacheLineBytes) T detector;
    };

    struct Entry {
        int32_t ioHandle;
        uint32_t stageBytes;
        const char *stage;  // the holder's
        Holder *holder;
        std::string_view StageView() const { return std::string_view(stage, stageBytes); }
    };

    // Tags in order: io handle, then stage byte by byte, so that a handle's
    // tags lie together.
    static bool Before(const Entry &e, int32_t ioHandle, std::string_view stage)
    {
        return e.ioHandle != ioHandle ? e.ioHandle < ioHandle : e.StageView() < stage;
    }
    static bool EntryBefore(const Entry &a, const Entry &b) { return Before(a, b.ioHandle, b.StageView()); }

    // Entries in tag order, never changed once published; the entries follow
    // the header in one block of whole cache lines. What readers see is the
    // newest run and, behind it, an older one it shares with the runs before
    // it: an Open copies only the entries added since the older run was
    // made (a few, at most the square root of the total, and beyond that
    // only by the opens that were under way at once), and once those grow
    // past that, or the pool is small, it copies all into one run.
    // Entries of the older run were all opened before those of the newer.
    struct Run {
        size_t size;
        size_t capacity;
        const Run *older;    // or null
        Run *nextRetired;    // in the list of replaced runs awaiting their readers
        Entry *Entries() { return reinterpret_cast<Entry *>(this + 1); }
        const Entry *Entries() const { return reinterpret_cast<const Entry *>(this + 1); }

        static Run *Make(size_t capacity)
        {
            const size_t bytes = Bytes(capacity);
            void *block = ::operator new(bytes, std::align_val_t(kCacheLineBytes));
            // The whole block's room: its last line has space to spare.
            return new (block) Run{0, (bytes - sizeof(Run)) / sizeof(Entry), nullptr, nullptr};
        }
        static void Free(Run *run) { ::operator delete(run, std::align_val_t(kCacheLineBytes)); }
        static size_t Bytes(size_t capacity)
        {
            const size_t bytes = sizeof(Run) + capacity * sizeof(Entry);
            return WholeCacheLines(bytes);
        }
    };
    static_assert(alignof(Entry) <= alignof(Run) && sizeof(Run) % alignof(Entry) == 0, "entries follow the header");

    // A run not yet published.
    class RunPtr {
    public:
        explicit RunPtr(Run *run) : run_(run) {}
        ~RunPtr()
        {
            if (run_ != nullptr) {
                Run::Free(run_);
            }
        }
        RunPtr(const RunPtr &) = delete;
        RunPtr &operator=(const RunPtr &) = delete;
        Run *operator->() const { return run_; }
        Run &operator*() const { return *run_; }
        Run *Release()
        {
            Run *run = run_;
            run_ = nullptr;
            return run;
        }
        void Reset(Run *run)
        {
            if (run_ != nullptr) {
                Run::Free(run_);
            }
            run_ = run;
        }

    private:
        Run *run_;
    };

    // A pool this small is always one run.
    static constexpr size_t kOneRunEntries = 64;

    // What the index holds, taken under the writers' mutex; `version`
    // changes with every publication.
    struct Shape {
        uint64_t version;
        size_t base;      // entries of the older run (of the newest, when it has none)
        size_t newer;     // entries of the newest run beyond those
        size_t ofHandle;  // entries of the io handle asked about
        size_t Total() const { return base + newer; }
    };
    // A run's entries, and among them those of one io handle: [first, last).
    struct HandleRange {
        const Entry *begin;
        const Entry *first;
        const Entry *last;
        const Entry *end;
        size_t Size() const { return static_cast<size_t>(last - first); }
    };
    static HandleRange RangeOf(const Run *run, int32_t ioHandle)
    {
        const Entry *begin = run == nullptr ? nullptr : run->Entries();
        const Entry *end = run == nullptr ? nullptr : begin + run->size;
        const Entry *first =
            std::lower_bound(begin, end, ioHandle, [](const Entry &e, int32_t h) { return e.ioHandle < h; });
        const Entry *last =
            std::upper_bound(first, end, ioHandle, [](int32_t h, const Entry &e) { return h < e.ioHandle; });
        return HandleRange{begin, first, last, end};
    }
    Shape CurrentShape(int32_t ioHandle = 0) VEMO_ADM_EXCLUDES(writers_)
    {
        const ExclusiveHold<PoolMutex> turn(writers_);
        const Run *current = index_.load(std::memory_order_relaxed);
        const Run *base = BaseOf(current);
        const Run *newer = base == current ? nullptr : current;
        return Shape{version_, base == nullptr ? 0 : base->size, newer == nullptr ? 0 : newer->size,
                     RangeOf(base, ioHandle).Size() + RangeOf(newer, ioHandle).Size()};
    }
    static size_t SizeOf(const Run *run) { return run == nullptr ? 0 : run->size; }
    // Whether an Open into an index of `total` entries, `newer` of them in
    // the newest run beyond the older one, folds everything into one run.
    static bool PrefersFlat(size_t total, size_t newer)
    {
        const size_t after = total + 1;
        size_t root = 1;
        while (root * root < after) {
            ++root;
        }
        return after <= kOneRunEntries || newer + 1 > std::max(kOneRunEntries, root);
    }
    // Entries of the block an Open makes for such an index with `ahead`
    // opens under way before it: room for their entries too.
    static size_t PlannedCapacity(size_t total, size_t newer, size_t ahead)
    {
        const size_t totalThen = total + ahead;
        const size_t newerThen = newer + ahead;
        return (PrefersFlat(totalThen, newerThen) ? totalThen : newerThen) + 1;
    }
    // What an Open builds into a block of `capacity` entries: the one run the
    // index prefers, else the newer run alone where that still fits (it
    // grows past its length only by the opens that were under way at once,
    // and the next block planned folds it), else nothing: a larger block.
    enum class Build { Flat, Newer, None };
    static Build BuildFor(size_t total, size_t newer, size_t capacity)
    {
        if (total + 1 <= capacity && PrefersFlat(total, newer)) {
            return Build::Flat;
        }
        return newer + 1 <= capacity ? Build::Newer : Build::None;
    }
    // Counts an Open under way for its life.
    class OpenUnderWay {
    public:
        explicit OpenUnderWay(std::atomic<size_t> &underWay)
            : underWay_(underWay), ahead_(underWay.fetch_add(1, std::memory_order_relaxed))
        {
        }
        ~OpenUnderWay() { underWay_.fetch_sub(1, std::memory_order_relaxed); }
        OpenUnderWay(const OpenUnderWay &) = delete;
        OpenUnderWay &operator=(const OpenUnderWay &) = delete;
        size_t Ahead() const { return ahead_; }

    private:
        std::atomic<size_t> &underWay_;
        const size_t ahead_;  // opens under way when this one began
    };
    // The run the newest one shares: its older run, or itself when it has none.
    static const Run *BaseOf(const Run *newest) { return newest == nullptr || newest->older == nullptr ? newest : newest->older; }

    // Both runs' entries in tag order, the older's first among equal tags.
    static size_t Merge(const Run *older, const Run *newer, Entry *to)
    {
        const Entry *a = older == nullptr ? nullptr : older->Entries();
        const Entry *b = newer == nullptr ? nullptr : newer->Entries();
        const size_t na = older == nullptr ? 0 : older->size;
        const size_t nb = newer == nullptr ? 0 : newer->size;
        return static_cast<size_t>(std::merge(a, a + na, b, b + nb, to, EntryBefore) - to);
    }
    // After any entry with the same tag, so that lookups find the earliest.
    static void InsertAfterEqualTags(Run &run, const Entry &added)
    {
        Entry *entries = run.Entries();
        Entry *at = std::upper_bound(entries, entries + run.size, added, EntryBefore);
        std::copy_backward(at, entries + run.size, entries + run.size + 1);
        *at = added;
        ++run.size;
    }

    // Negative, zero or positive as the entry sorts before, with or after the tag.
    static int Order(const Entry &e, int32_t ioHandle, std::string_view stage)
    {
        if (e.ioHandle != ioHandle) {
            return e.ioHandle < ioHandle ? -1 : 1;
        }
        return e.StageView().compare(stage);
    }
    // The first entry with the tag: a lower bound that notes each entry equal
    // to the tag on its way, so that the stages are compared once a step.
    // The bound's final entry is one it compared, so the last noted is it.
    static T *Search(const Run &run, int32_t ioHandle, std::string_view stage)
    {
        const Entry *first = run.Entries();
        const Entry *match = nullptr;
        for (size_t count = run.size; count > 0;) {
            const size_t half = count / 2;
            const Entry *middle = first + half;
            const int order = Order(*middle, ioHandle, stage);
            if (order < 0) {
                first = middle + 1;
                count -= half + 1;
            } else {
                match = order == 0 ? middle : match;
                count = half;
            }
        }
        return match == nullptr ? nullptr : &match->holder->detector;
    }
    T *Find(int32_t ioHandle, std::string_view stage) const VEMO_ADM_REQUIRES_SHARED(readers_)
    {
        const Run *newest = ReadPublished(index_);
        if (newest == nullptr) {
            return nullptr;
        }
        if (newest->older != nullptr) {
            if (T *found = Search(*newest->older, ioHandle, stage)) {
                return found;
            }
        }
        return Search(*newest, ioHandle, stage);
    }

    static void FreeRuns(Run *list)
    {
        while (list != nullptr) {
            Run *next = list->nextRetired;
            Run::Free(list);
            list = next;
        }
    }
    static Run *Concatenated(Run *front, Run *back)
    {
        if (front == nullptr) {
            return back;
        }
        Run *tail = front;
        while (tail->nextRetired != nullptr) {
            tail = tail->nextRetired;
        }
        tail->nextRetired = back;
        return front;
    }

    // Puts the runs `replaced` held that `next` no longer holds on the list
    // awaiting their readers.
    void Retire(Run *replaced, const Run *next) VEMO_ADM_NO_THREAD_SAFETY_ANALYSIS
    {
        const Run *kept = BaseOf(next);
        if (replaced == nullptr || replaced == kept) {
            return;
        }
        // The older run is only ever read through the newer ones: no reader
        // modifies it, and once unshared it goes like them.
        Run *older = const_cast<Run *>(replaced->older);
        if (older != nullptr && older != kept) {
            older->nextRetired = limboNext_;
            limboNext_ = older;
        }
        replaced->nextRetired = limboNext_;
        limboNext_ = replaced;
    }
    void Publish(Run *next, Run *replaced) VEMO_ADM_REQUIRES(writers_)
    {
        PublishForReaders(index_, next);
        newerEntries_.store(next->older == nullptr ? 0 : next->size, std::memory_order_relaxed);
        ++version_;
        Retire(replaced, next);
    }

    // Advances the grace periods without waiting: what the readers of a
    // drained phase held is handed back to be freed, and the phase flips
    // when something new awaits its readers, or a waiter wants a flip.
    Run *Reclaim(const ReaderTicket *caller) VEMO_ADM_REQUIRES(writers_)
    {
        Run *freeable = nullptr;
        if (flipOutstanding_ && readers_.Drained(drainingPhase_, caller)) {
            freeable = limboWaiting_;
            limboWaiting_ = nullptr;
            flipOutstanding_ = false;
            drained_ = flips_;
        }
        if (!flipOutstanding_ && (limboNext_ != nullptr || flips_ < flipsWanted_)) {
            drainingPhase_ = readers_.Flip();
            ++flips_;
            flipOutstanding_ = true;
            limboWaiting_ = limboNext_;
            limboNext_ = nullptr;
        }
        return freeable;
    }

    // Waits outside the writers' exclusion until flip number `flip` has
    // happened and its old phase has drained.
    bool WaitForFlip(uint64_t flip, const ReaderTicket *caller, Clock::time_point deadline) VEMO_ADM_EXCLUDES(writers_)
    {
        for (;;) {
            bool done = false;
            uint32_t phase = 0;
            Run *freeable = nullptr;
            {
                const ExclusiveHold<PoolMutex> turn(writers_);
                flipsWanted_ = std::max(flipsWanted_, flip);
                freeable = Reclaim(caller);
                done = drained_ >= flip;
                phase = drainingPhase_;
            }
            FreeRuns(freeable);
            if (done) {
                return true;
            }
            if (!readers_.WaitDrained(phase, caller, deadline)) {
                return false;
            }
        }
    }

    // Waits, for the pool's wait at most, until the readers that may hold
    // what flip number `flip` waits for have left; false at once while an
    // earlier Erase's wait, given up, still waits on a stuck reader.
    bool WaitForRemoved(uint64_t flip, const ReaderTicket *caller) VEMO_ADM_EXCLUDES(writers_)
    {
        Run *freeable = nullptr;
        bool stuck = false;
        {
            const ExclusiveHold<PoolMutex> turn(writers_);
            freeable = Reclaim(caller);
            stuck = flipOutstanding_ && flips_ == stuckFlip_;
        }
        FreeRuns(freeable);
        if (stuck) {
            return false;
        }
        if (WaitForFlip(flip, caller, Clock::now() + eraseReaderWait_)) {
            return true;
        }
        {
            const ExclusiveHold<PoolMutex> turn(writers_);
            freeable = Reclaim(caller);
            // Not drained yet, so a flip is outstanding (the wait asked for
            // one): the phase it waits on is where the stuck reader counted
            // itself.
            stuck = drained_ < flip;
            if (stuck) {
                stuckFlip_ = flips_;
            }
        }
        FreeRuns(freeable);
        return !stuck;
    }
    // Holds removed holders that a reader may still use until no reader
    // that was inside before flip number `flip` is left.
    void KeepUnfreed(const std::vector<Holder *> &removed, uint64_t flip) VEMO_ADM_EXCLUDES(writers_)
    {
        const ExclusiveHold<PoolMutex> turn(writers_);
        for (Holder *holder : removed) {
            holder->nextUnfreed = unfreed_;
            unfreed_ = holder;
        }
        unfreedFlip_ = std::max(unfreedFlip_, flip);
    }
    // The unfreed holders, once every reader that may use them has left.
    Holder *TakeUnfreedNoLongerRead() VEMO_ADM_EXCLUDES(writers_)
    {
        const ExclusiveHold<PoolMutex> turn(writers_);
        if (unfreed_ == nullptr || drained_ < unfreedFlip_) {
            return nullptr;
        }
        Holder *list = unfreed_;
        unfreed_ = nullptr;
        return list;
    }
    static void DeleteHolders(Holder *list)
    {
        while (list != nullptr) {
            Holder *next = list->nextUnfreed;
            delete list;
            list = next;
        }
    }

    std::unique_ptr<ReaderSlots> ownReaders_;
    ReaderSlots &readers_;
    const Clock::duration eraseReaderWait_;
    // Read by every lookup; written by writers only.
    alignas(kCacheLineBytes) std::atomic<Run *> index_{nullptr};

    alignas(kCacheLineBytes) PoolMutex writers_;
    std::atomic<int32_t> count_{0};  // entries in the index, written under writers_
    // The newest run's entries beyond the older run's, written under
    // writers_; with count_, what an Open sizes its block from.
    std::atomic<size_t> newerEntries_{0};
    std::atomic<size_t> opensUnderWay_{0};
    uint64_t version_ VEMO_ADM_GUARDED_BY(writers_) = 0;
    uint64_t nextSerial_ VEMO_ADM_GUARDED_BY(writers_) = 0;
    // Replaced runs: since the last flip, and before it.
    Run *limboNext_ VEMO_ADM_GUARDED_BY(writers_) = nullptr;
    Run *limboWaiting_ VEMO_ADM_GUARDED_BY(writers_) = nullptr;
    // Flips made, flips whose old phase has drained, and flips asked for.
    uint64_t flips_ VEMO_ADM_GUARDED_BY(writers_) = 0;
    uint64_t drained_ VEMO_ADM_GUARDED_BY(writers_) = 0;
    uint64_t flipsWanted_ VEMO_ADM_GUARDED_BY(writers_) = 0;
    bool flipOutstanding_ VEMO_ADM_GUARDED_BY(writers_) = false;
    uint32_t drainingPhase_ VEMO_ADM_GUARDED_BY(writers_) = 0;
    // The flip outstanding when an Erase gave up waiting (0: none), and the
    // holders Erases left unfreed, to be freed once flip `unfreedFlip_` has
    // drained.
    uint64_t stuckFlip_ VEMO_ADM_GUARDED_BY(writers_) = 0;
    Holder *unfreed_ VEMO_ADM_GUARDED_BY(writers_) = nullptr;
    uint64_t unfreedFlip_ VEMO_ADM_GUARDED_BY(writers_) = 0;
};

} // namespace AdmAudioDelayMeasurement

#endif // VEMO_ADM_POOL_INDEX_H
