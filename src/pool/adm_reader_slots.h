// The readers of a shared structure, counted so that a writer can wait for
// them to leave without ever making a reader wait.
//
// A reader counts itself in on a slot of its own (its own cache line, found
// from its thread's identity, so no thread-local storage is involved) and
// out again: one read-modify-write each way, and nothing else written. Each
// slot keeps two counts, one per phase. A writer that has unpublished
// something flips the phase; readers that come after the flip count in the
// other phase, so the old phase's counts only fall, and once every slot's
// old count has been seen at zero no reader can still hold what the writer
// unpublished: a grace period.
//
// The handshake is Dekker's: the reader counts itself (claiming its slot
// first, once), then reads the phase again and what it came for; the writer
// publishes, flips, then reads the claims and the counts. All of these
// accesses are sequentially consistent, so either the writer sees the
// reader's count and waits for it, or the reader sees what the writer
// published (the project's handshake litmus test fails when they are
// weakened to acquire and release). A reader that finds the phase flipped
// between its first look and its count backs out and counts again in the
// new phase (at most once per flip): counted in the old phase after a flip,
// a later writer, waiting on the other phase, would miss it.
#ifndef VEMO_ADM_READER_SLOTS_H
#define VEMO_ADM_READER_SLOTS_H

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <type_traits>

#include "cache_line.h"
#include "pool/adm_thread_annotations.h"

namespace AdmAudioDelayMeasurement {

// The CPU's hint that this thread is spinning.
inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    __asm__ __volatile__("yield");
#endif
}

// The two halves of the handshake on what readers come for: the writer
// publishes with the one, the reader (counted in) reads with the other.
template <typename T>
void PublishForReaders(std::atomic<T> &where, T value)
{
    where.store(value, std::memory_order_seq_cst);
}
template <typename T>
T ReadPublished(const std::atomic<T> &where)
{
    return where.load(std::memory_order_seq_cst);
}

// What a reader holds between entering and leaving: the count it raised.
struct ReaderTicket {
    std::atomic<uint32_t> *count = nullptr;
};

// Constant-initialised and trivially destructible, so it can live in static
// storage that stays valid through exit.
class VEMO_ADM_CAPABILITY("readers") ReaderSlots {
public:
    using Clock = std::chrono::steady_clock;

    // Slots are claimed by thread identity and never given back (nothing
    // runs at a thread's exit). A thread that finds no slot of its own among
    // the few its identity leads to shares one: still counted correctly,
    // only it then writes a line another thread writes.
    static constexpr unsigned kSlots = 256;

    constexpr ReaderSlots() = default;
    ReaderSlots(const ReaderSlots &) = delete;
    ReaderSlots &operator=(const ReaderSlots &) = delete;

    // Counts the caller in. Never waits.
    ReaderTicket Enter()
    {
        Slot &slot = slots_[SlotOf(ThreadIdentity())];
        for (;;) {
            const uint32_t phase = phase_.load(std::memory_order_seq_cst);
            std::atomic<uint32_t> &count = slot.counts[phase & 1];
            count.fetch_add(1, std::memory_order_seq_cst);
            if (phase_.load(std::memory_order_seq_cst) == phase) {
                return ReaderTicket{&count};
            }
            count.fetch_sub(1, std::memory_order_relaxed);
        }
    }
    // Counts the caller out: what it read is no longer in use.
    static void Leave(const ReaderTicket &ticket) { ticket.count->fetch_sub(1, std::memory_order_release); }

    // Tells -Wthread-safety that the caller is counted in by a ticket it
    // cannot follow (one taken through another object).
    void AssertReading() const VEMO_ADM_ASSERT_SHARED_CAPABILITY(this) {}

    // Writer side; the callers serialise these among themselves, and flip
    // again only once the phase of the previous flip has drained.

    // Readers that enter from now on count in the other phase. Returns the
    // phase to wait on.
    uint32_t Flip()
    {
        const uint32_t old = phase_.load(std::memory_order_relaxed);
        phase_.store(old + 1, std::memory_order_seq_cst);
        return old;
    }
    // True when no reader is counted in `phase`, not counting `own` (a
    // ticket the caller itself holds). Only slots some thread has claimed
    // are read: a slot claimed after the look at its owner belongs to a
    // reader that counts itself after it, and so reads what the writer
    // published before.
    bool Drained(uint32_t phase, const ReaderTicket *own = nullptr) const
    {
        const unsigned side = phase & 1;
        for (unsigned at = 0; at < kSlots; ++at) {
            if (owners_[at].load(std::memory_order_seq_cst) == 0) {
                continue;
            }
            const std::atomic<uint32_t> &count = slots_[at].counts[side];
            const uint32_t mine = own != nullptr && own->count == &count ? 1 : 0;
            if (count.load(std::memory_order_seq_cst) != mine) {
                return false;
            }
        }
        return true;
    }
    // Waits until `phase` (the one the last Flip returned) has drained, or
    // another flip shows that it has; false once `deadline` has passed
    // first. Spins, then yields, then sleeps, so that the waiter never keeps
    // a counted reader from running.
    bool WaitDrained(uint32_t phase, const ReaderTicket *own, Clock::time_point deadline) const
    {
        for (unsigned round = 0; phase_.load(std::memory_order_relaxed) == phase + 1 && !Drained(phase, own);
             ++round) {
            if (round < kSpinRounds) {
                CpuRelax();
                continue;
            }
            if (Clock::now() >= deadline) {
                return false;
            }
            if (round < kSpinRounds + kYieldRounds) {
                std::this_thread::yield();
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
        }
        return true;
    }

    // In a child after fork: the threads that were counted exist only in the
    // parent. (A fork from inside a read is not supported.) Their slots stay
    // claimed: the forking thread keeps its own.
    void ForgetReadersAfterFork()
    {
        for (Slot &slot : slots_) {
            slot.counts[0].store(0, std::memory_order_relaxed);
            slot.counts[1].store(0, std::memory_order_relaxed);
        }
    }

private:
    static constexpr unsigned kSpinRounds = 64;
    static constexpr unsigned kYieldRounds = 64;
    // A thread looks for its slot, or a free one to claim, this far from
    // where its identity leads.
    static constexpr unsigned kProbes = 16;

    // Unique among live threads, and read without a system call: the thread
    // pointer (on x86-64 the word at %fs:0 holds it, in glibc and musl
    // alike), or pthread_self() elsewhere.
    static uintptr_t ThreadIdentity()
    {
#if defined(__x86_64__)
        uintptr_t self = 0;
        __asm__("mov %%fs:0, %0" : "=r"(self));
        return self;
#elif defined(__aarch64__)
        uintptr_t self = 0;
        __asm__("mrs %0, tpidr_el0" : "=r"(self));
        return self;
#else
        const pthread_t self = pthread_self();
        if constexpr (std::is_pointer_v<pthread_t>) {
            return reinterpret_cast<uintptr_t>(self);
        } else {
            return static_cast<uintptr_t>(self);
        }
#endif
    }
    static unsigned Home(uintptr_t identity)
    {
        // Thread identities are addresses far apart: keep the bits that differ.
        constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ULL;
        return static_cast<unsigned>((static_cast<uint64_t>(identity) * kGolden) >> 56) % kSlots;
    }
    // The slot the thread claimed, or claims now; a thread that finds every
    // slot near its home taken shares its home slot.
    unsigned SlotOf(uintptr_t identity)
    {
        const unsigned home = Home(identity);
        for (unsigned probe = 0; probe < kProbes; ++probe) {
            const unsigned at = (home + probe) % kSlots;
            uintptr_t owner = owners_[at].load(std::memory_order_relaxed);
            if (owner == identity) {
                return at;
            }
            if (owner == 0 && (owners_[at].compare_exchange_strong(owner, identity, std::memory_order_seq_cst) ||
                               owner == identity)) {
                return at;
            }
        }
        return home;
    }

    struct alignas(kCacheLineBytes) Slot {
        std::atomic<uint32_t> counts[2] = {};
    };
    Slot slots_[kSlots] = {};
    // Written only when a thread claims a slot; read by every reader.
    alignas(kCacheLineBytes) std::atomic<uintptr_t> owners_[kSlots] = {};
    // Written only by writers.
    alignas(kCacheLineBytes) std::atomic<uint32_t> phase_{0};
};

static_assert(std::is_trivially_destructible_v<ReaderSlots>, "static readers must outlive every destructor");

} // namespace AdmAudioDelayMeasurement

#endif // VEMO_ADM_READER_SLOTS_H
