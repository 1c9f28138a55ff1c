#include "sim/pipeline_runner.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cerrno>
#include <chrono>
#include <optional>
#include <queue>
#include <thread>
#include <tuple>

#include <fmt/format.h>

#include "virtual_clock.h"
#include "property.h"
#include "vemoadm/vemo_adm.h"

namespace admtool {
namespace {

struct Due {
    int64_t time_ns;
    size_t stream;
    size_t stage;
    bool operator>(const Due &other) const
    {
        return std::tie(time_ns, stream, stage) > std::tie(other.time_ns, other.stream, other.stage);
    }
};

using DueQueue = std::priority_queue<Due, std::vector<Due>, std::greater<Due>>;

void Push(DueQueue &queue, const std::vector<StreamFeeds> &streams, size_t stream, size_t stage)
{
    const StageFeed &feed = *streams[stream][stage];
    if (feed.NextIndex() < feed.BufferCount()) {
        queue.push(Due{feed.BufferTimeNs(feed.NextIndex()), stream, stage});
    }
}

void Detect(const StageFeed &feed, const std::vector<uint8_t> &bytes)
{
    const StagePlan &plan = feed.Plan();
    const ADMAudioConfig config{static_cast<uint64_t>(plan.channels), static_cast<uint64_t>(plan.rate_hz),
                                plan.format->code};
    // As a host would: ADMDetect where it takes the buffer, else the entry for any length.
    (bytes.size() <= kMaxBufferBytes ? ADMDetect : ADMDetectAnyLength)(plan.handle, plan.name.c_str(), &config,
                                                                       bytes.data(), bytes.size());
}

int64_t RealNowNs()
{
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Sleeps to just before the deadline and spins the rest: a sleeping
// thread's wake-up is late by tens of microseconds or more, enough to move a
// buffer time across a millisecond boundary.
void WaitUntil(int64_t time_ns)
{
    constexpr int64_t kSpinNs = 300'000;
    const int64_t wake_ns = time_ns - kSpinNs;
    const struct timespec wake {
        static_cast<time_t>(wake_ns / 1'000'000'000), static_cast<long>(wake_ns % 1'000'000'000)
    };
    while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
    while (RealNowNs() < time_ns) {
    }
}

// Audio threads of a host run at real-time priority; without the right
// to do so (no CAP_SYS_NICE) the thread keeps its normal priority.
void TryRealTimePriority()
{
    sched_param param{};
    param.sched_priority = 10;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

// Feeds the given streams in time order: with a `virtual_clock`, set to
// each buffer's time; without, each buffer at its deadline.
void Feed(std::vector<StreamFeeds> &streams, const std::vector<size_t> &which, virtual_host::VirtualClock *virtual_clock,
          std::atomic<size_t> &done)
{
    DueQueue queue;
    for (const size_t s : which) {
        for (size_t stage = 0; stage < streams[s].size(); ++stage) {
            Push(queue, streams, s, stage);
        }
    }
    while (!queue.empty()) {
        const Due due = queue.top();
        queue.pop();
        StageFeed &feed = *streams[due.stream][due.stage];
        const std::vector<uint8_t> &bytes = feed.NextBuffer();  // cut before the deadline, not after
        if (virtual_clock != nullptr) {
            virtual_clock->SetNs(due.time_ns);
        } else {
            WaitUntil(due.time_ns);
            feed.RecordLateness(feed.NextIndex() - 1, RealNowNs() - due.time_ns);
        }
        Detect(feed, bytes);
        done.fetch_add(1, std::memory_order_relaxed);
        Push(queue, streams, due.stream, due.stage);
    }
}

size_t TotalBuffers(const std::vector<StreamFeeds> &streams)
{
    size_t total = 0;
    for (const auto &stream : streams) {
        for (const auto &feed : stream) {
            total += feed->BufferCount();
        }
    }
    return total;
}

void PrintProgress(size_t done, size_t total, const virtual_host::LogCapture &capture)
{
    fmt::print(stderr, "\rsimulate: {:3}% of {} buffers, {} log lines", total == 0 ? 100 : done * 100 / total, total,
               capture.Count());
}

// The earliest buffer time of all stages: the virtual clock starts there, so
// that even the enable message is dated in the simulated day.
int64_t FirstBufferNs(const std::vector<StreamFeeds> &streams)
{
    int64_t first = INT64_MAX;
    for (const auto &stream : streams) {
        for (const auto &feed : stream) {
            first = std::min(first, feed->BufferTimeNs(0));
        }
    }
    return first;
}

} // namespace

const NameTable<Pacing> &PacingNames()
{
    static const NameTable<Pacing> kNames = {{"real", Pacing::kRealTime}, {"virtual", Pacing::kVirtual}};
    return kNames;
}

void RunPipeline(std::vector<StreamFeeds> &streams, Pacing pacing, bool progress, const virtual_host::LogCapture &capture)
{
    std::optional<virtual_host::VirtualClock> virtual_clock;
    if (pacing == Pacing::kVirtual) {
        virtual_clock.emplace();
        virtual_clock->SetNs(FirstBufferNs(streams));
    }
    property_set("audio.latencymeas.debug", "1");
    EnableADM();
    std::atomic<size_t> done{0};
    const size_t total = TotalBuffers(streams);
    if (virtual_clock) {
        std::vector<size_t> all(streams.size());
        for (size_t s = 0; s < all.size(); ++s) {
            all[s] = s;
        }
        std::atomic<bool> finished{false};
        std::thread reporter([&] {
            while (progress && !finished.load()) {
                PrintProgress(done.load(), total, capture);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        });
        Feed(streams, all, &*virtual_clock, done);
        finished = true;
        reporter.join();
    } else {
        std::vector<std::thread> hosts;
        for (size_t s = 0; s < streams.size(); ++s) {
            hosts.emplace_back([&streams, &done, s] {
                TryRealTimePriority();
                Feed(streams, {s}, nullptr, done);
            });
        }
        while (progress && done.load() < total) {
            PrintProgress(done.load(), total, capture);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        for (auto &host : hosts) {
            host.join();
        }
    }
    if (progress) {
        PrintProgress(total, total, capture);
        fmt::print(stderr, "\n");
    }
    for (const auto &stream : streams) {
        DisableADMByHandle(stream.front()->Plan().handle);
    }
}

} // namespace admtool
