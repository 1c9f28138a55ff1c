// The reader/writer handshake as a store-buffering litmus test. Per round a
// reader counts itself in and reads what is published; a writer publishes,
// flips the phase and reads the counts. Sequential consistency forbids the
// writer to miss a reader that still read the old value: each side stores
// before it loads, and without the seq_cst orders a CPU lets each load pass
// its own store (x86 and AArch64 alike), which then lets a writer free what
// a reader holds. The reader stays counted in until the writer has looked,
// so a reader that already left cannot explain a miss.
//
// To widen the window each side keeps the lines it loads in its own cache
// before a round (so its load returns at once, before the other side's store
// arrives), each side starts a little later by an amount that changes from
// round to round, so that some rounds meet in the few nanoseconds where it
// shows, and two such pairs run at once. Weakened to acquire/release, the
// test fails in every run of a plain -O2 build on the machine it was
// written on. Rounds run for a bounded time rather than a fixed count, so
// that slow builds (valgrind, sanitizers) do fewer of them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "pool/adm_reader_slots.h"

namespace {

using AdmAudioDelayMeasurement::CpuRelax;
using AdmAudioDelayMeasurement::PublishForReaders;
using AdmAudioDelayMeasurement::ReaderSlots;
using AdmAudioDelayMeasurement::ReaderTicket;
using AdmAudioDelayMeasurement::ReadPublished;

constexpr auto kRunFor = std::chrono::seconds(1);
constexpr uint32_t kStop = UINT32_MAX;
// The reader's delays, and the writer's, in steps of a few nanoseconds.
constexpr uint32_t kReaderStaggers = 16;
constexpr uint32_t kWriterStaggers = 8;
constexpr int kPairs = 2;

// Waits for `flag` to reach `value`, yielding now and then so that a
// scheduler running one thread at a time (valgrind) lets the other go on.
void AwaitRound(const std::atomic<uint32_t> &flag, uint32_t value)
{
    for (unsigned spin = 1; flag.load(std::memory_order_acquire) != value; ++spin) {
        if (spin % 1024 == 0) {
            std::this_thread::yield();
        } else {
            CpuRelax();
        }
    }
}

// The next round the referee starts: the one after `round`, or kStop.
uint32_t AwaitNextRound(const std::atomic<uint32_t> &start, uint32_t round)
{
    for (unsigned spin = 1;; ++spin) {
        const uint32_t next = start.load(std::memory_order_acquire);
        if (next != round) {
            return next;
        }
        if (spin % 1024 == 0) {
            std::this_thread::yield();
        } else {
            CpuRelax();
        }
    }
}

void Stagger(uint32_t steps)
{
    for (uint32_t step = 0; step < steps; ++step) {
        CpuRelax();
    }
}

// One pair of a reader and a writer, refereed; the rounds in which the
// writer missed a reader that read the old value.
uint32_t MissesOfOnePair()
{
    ReaderSlots readers;
    std::atomic<uint32_t> published{0};
    std::atomic<uint32_t> start{0};
    std::atomic<uint32_t> looked{0};  // the writer has read the counts of this round
    std::atomic<uint32_t> left{0};    // the reader has left in this round
    std::atomic<bool> readOld{false};
    std::atomic<bool> sawReader{false};

    std::thread reader([&] {
        for (uint32_t round = 0;;) {
            (void)ReadPublished(published);
            if ((round = AwaitNextRound(start, round)) == kStop) {
                break;
            }
            Stagger(round % kReaderStaggers);
            const ReaderTicket ticket = readers.Enter();
            readOld.store(ReadPublished(published) < round, std::memory_order_relaxed);
            // Counted in until the writer has looked.
            AwaitRound(looked, round);
            ReaderSlots::Leave(ticket);
            left.store(round, std::memory_order_release);
        }
    });
    std::thread writer([&] {
        for (uint32_t round = 0;;) {
            (void)readers.Drained(0);
            if ((round = AwaitNextRound(start, round)) == kStop) {
                break;
            }
            Stagger(round / kReaderStaggers % kWriterStaggers);
            PublishForReaders(published, round);
            const uint32_t phase = readers.Flip();
            sawReader.store(!readers.Drained(phase), std::memory_order_relaxed);
            looked.store(round, std::memory_order_release);
        }
    });

    // The referee starts each round once the last has ended.
    const auto end = std::chrono::steady_clock::now() + kRunFor;
    uint32_t rounds = 0;
    uint32_t old = 0;
    uint32_t misses = 0;
    while (std::chrono::steady_clock::now() < end && rounds < kStop - 1) {
        ++rounds;
        start.store(rounds, std::memory_order_release);
        AwaitRound(left, rounds);
        if (readOld.load(std::memory_order_relaxed)) {
            ++old;
            misses += sawReader.load(std::memory_order_relaxed) ? 0 : 1;
        }
    }
    start.store(kStop, std::memory_order_release);
    reader.join();
    writer.join();
    std::printf("%u rounds, %u with the old value read, %u of them missed by the writer\n", rounds, old, misses);
    EXPECT_GT(rounds, 0u);
    return misses;
}

TEST(HandshakeLitmus, NoWriterMissesAReaderThatReadTheOldValue)
{
    std::atomic<uint32_t> misses{0};
    std::vector<std::thread> pairs;
    for (int p = 0; p < kPairs; ++p) {
        pairs.emplace_back([&misses] { misses.fetch_add(MissesOfOnePair()); });
    }
    for (auto &pair : pairs) {
        pair.join();
    }
    EXPECT_EQ(misses.load(), 0u);
}

} // namespace
