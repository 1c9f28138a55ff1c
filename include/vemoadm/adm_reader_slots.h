// Counts the threads inside a section without a counter they all write: each
// thread counts itself on a line of its own, and the rare party that must
// wait for the section to empty reads every line.
//
// Entry is Dekker's pattern against a barrier flag: the thread counts itself,
// then reads the flag; the party that shuts the section raises the flag, then
// reads the counts. Every one of those four accesses is sequentially
// consistent, so either the party sees the thread's count and waits for it,
// or the thread sees the flag and backs out.
#ifndef VEMO_ADM_READER_SLOTS_H
#define VEMO_ADM_READER_SLOTS_H

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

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

class ReaderSlots {
public:
    using Clock = std::chrono::steady_clock;

    // Two 64-byte lines a slot: CPUs that fetch lines in adjacent pairs would
    // otherwise still share them.
    static constexpr size_t kLineBytes = 128;
    // Slots are never given back (a thread-local with a destructor would keep
    // an unloaded library's code alive), and hosts start threads as streams
    // come and go: with 64, a benchmark's threads already reached a live
    // thread's slot, and the two then wrote one line on every call.
    static constexpr unsigned kSlots = 256;

    constexpr ReaderSlots() = default;
    ReaderSlots(const ReaderSlots &) = delete;
    ReaderSlots &operator=(const ReaderSlots &) = delete;

    // Counts the calling thread in and returns its slot, unless `barred` is
    // raised: then it leaves no trace and returns null.
    std::atomic<uint32_t> *Enter(const std::atomic<bool> &barred)
    {
        std::atomic<uint32_t> &slot = Mine();
        slot.fetch_add(1, std::memory_order_seq_cst);
        if (!barred.load(std::memory_order_seq_cst)) {
            return &slot;
        }
        Leave(slot);
        return nullptr;
    }
    static void Leave(std::atomic<uint32_t> &slot) { slot.fetch_sub(1, std::memory_order_release); }

    // The calling thread's slot: the same one for the thread's life. Picked
    // once per thread in each program or library that includes this.
    std::atomic<uint32_t> &Mine() { return slots_[ThreadSlot()].count; }

    // With the barrier raised: waits until no thread is counted, first
    // spinning, then yielding, then sleeping, so that a waiting thread never
    // keeps a counted one from running. False once `deadline` has passed.
    bool WaitUntilEmpty(Clock::time_point deadline = Clock::time_point::max()) const
    {
        for (const Slot &slot : slots_) {
            for (unsigned round = 0; slot.count.load(std::memory_order_seq_cst) != 0; ++round) {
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
        }
        return true;
    }

private:
    static constexpr unsigned kSpinRounds = 256;
    static constexpr unsigned kYieldRounds = 64;

    static unsigned ThreadSlot()
    {
        // Constant-initialised, so reading it costs no initialisation check.
        thread_local unsigned slot = kUnassigned;
        if (slot == kUnassigned) {
            slot = AssignSlot();
        }
        return slot;
    }
    // Round robin: the first 256 threads each get a slot of their own; later
    // ones share, still excluded correctly, only slower.
    static unsigned AssignSlot()
    {
        static std::atomic<unsigned> next{0};
        return next.fetch_add(1, std::memory_order_relaxed) % kSlots;
    }
    static constexpr unsigned kUnassigned = ~0u;

    struct alignas(kLineBytes) Slot {
        std::atomic<uint32_t> count{0};
    };
    Slot slots_[kSlots];
};

} // namespace AdmAudioDelayMeasurement

#endif // VEMO_ADM_READER_SLOTS_H
