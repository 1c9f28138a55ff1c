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

#include "sim/spin_budget.h"
#include "virtual_clock.h"
#include "property.h"
#include "vemoadm/vemo_adm.h"

namespace admtool {
namespace {

// A buffer waiting to be fed. Equal times are ordered by stream, then by stage, so a run's order
// is reproducible: (5 ns, stream 0, stage 1) goes before (5 ns, stream 1, stage 0).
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

// Queues the stage's next uncut buffer, or nothing once all are cut, which is how the queue in
// Feed runs dry. Call it after NextBuffer, which moves NextIndex on.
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
    // Widened before the multiplication, so the product is 64-bit even where time_t is narrower.
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

void SleepUntil(int64_t time_ns)
{
    const struct timespec wake {
        static_cast<time_t>(time_ns / 1'000'000'000), static_cast<long>(time_ns % 1'000'000'000)
    };
    while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
}

// Sleeps to just before the deadline and spins the rest, within `spin`'s
// budget (none: no spin): a sleeping thread's wake-up is late by tens of
// microseconds or more, enough to move a buffer time across a millisecond
// boundary.
void WaitUntil(int64_t time_ns, SpinBudget *spin)
{
    constexpr int64_t kSpinNs = 300'000;
    SleepUntil(spin != nullptr ? time_ns - kSpinNs : time_ns);
    const int64_t spin_from_ns = RealNowNs();
    if (spin == nullptr || !spin->MaySpin(spin_from_ns)) {
        SleepUntil(time_ns);
        return;
    }
    while (RealNowNs() < time_ns) {
    }
    spin->Spun(RealNowNs() - spin_from_ns);
}

// Audio threads of a host run at real-time priority; without the right
// to do so (no CAP_SYS_NICE) the thread keeps its normal priority.
void TryRealTimePriority()
{
    sched_param param{};
    param.sched_priority = 10;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

// Streams whose host thread runs at real-time priority and spins: half the
// CPUs the process may use, at least one. The others sleep to each deadline
// at normal priority, so that many streams on few CPUs leave an ordinary
// process its share; their lateness is noted as any other.
size_t RealTimeStreams()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int usable = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    return std::max<size_t>(1, static_cast<size_t>(usable) / 2);
}

// Feeds the given streams in time order: with a `virtual_clock`, set to
// each buffer's time; without, each buffer at its deadline, spinning
// within `spin` when there is one. Stops at a buffer that cannot be cut,
// raising `stop`, or once another feeder has raised it.
Status Feed(std::vector<StreamFeeds> &streams, const std::vector<size_t> &which,
            virtual_host::VirtualClock *virtual_clock, SpinBudget *spin, std::atomic<size_t> &done,
            std::atomic<bool> &stop)
{
    DueQueue queue;
    for (const size_t s : which) {
        for (size_t stage = 0; stage < streams[s].size(); ++stage) {
            Push(queue, streams, s, stage);
        }
    }
    while (!queue.empty() && !stop.load(std::memory_order_relaxed)) {
        const Due due = queue.top();
        queue.pop();
        StageFeed &feed = *streams[due.stream][due.stage];
        const auto cut = feed.NextBuffer();  // cut before the deadline, not after
        if (!cut) {
            stop = true;
            return cut.error();
        }
        const std::vector<uint8_t> &bytes = **cut;
        if (virtual_clock != nullptr) {
            virtual_clock->SetNs(due.time_ns);
        } else {
            WaitUntil(due.time_ns, spin);
            feed.RecordLateness(feed.NextIndex() - 1, RealNowNs() - due.time_ns);
        }
        Detect(feed, bytes);
        done.fetch_add(1, std::memory_order_relaxed);
        Push(queue, streams, due.stream, due.stage);
    }
    return Done{};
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
    // The carriage return rewrites the same terminal line. Percentages round down, so 199 of 200
    // shows 99, and an empty run shows 100 instead of dividing by zero.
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

Status RunPipeline(std::vector<StreamFeeds> &streams, Pacing pacing, bool progress,
                   const virtual_host::LogCapture &capture)
{
    std::optional<virtual_host::VirtualClock> virtual_clock;
    if (pacing == Pacing::kVirtual) {
        virtual_clock.emplace();
        virtual_clock->SetNs(FirstBufferNs(streams));
    }
    property_set("audio.latencymeas.debug", "1");
    EnableADM();
    std::atomic<size_t> done{0};
    std::atomic<bool> stop{false};
    const size_t total = TotalBuffers(streams);
    Status fed = Done{};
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
        fed = Feed(streams, all, &*virtual_clock, nullptr, done, stop);
        finished = true;
        reporter.join();
    } else {
        std::vector<std::thread> hosts;
        std::vector<Status> fed_streams(streams.size(), Done{});  // each host thread writes its own
        std::atomic<size_t> ended{0};
        const size_t real_time_streams = RealTimeStreams();
        for (size_t s = 0; s < streams.size(); ++s) {
            hosts.emplace_back([&streams, &done, &stop, &fed_streams, &ended, s, real_time_streams] {
                std::optional<SpinBudget> spin;
                if (s < real_time_streams) {
                    TryRealTimePriority();
                    spin.emplace(RealNowNs());
                }
                fed_streams[s] = Feed(streams, {s}, nullptr, spin ? &*spin : nullptr, done, stop);
                ended.fetch_add(1);
            });
        }
        while (progress && ended.load() < hosts.size()) {
            PrintProgress(done.load(), total, capture);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        for (auto &host : hosts) {
            host.join();
        }
        for (const Status &stream : fed_streams) {
            if (fed && !stream) {
                fed = stream;
            }
        }
    }
    if (progress) {
        if (fed) {
            PrintProgress(total, total, capture);
        }
        fmt::print(stderr, "\n");
    }
    for (const auto &stream : streams) {
        DisableADMByHandle(stream.front()->Plan().handle);
    }
    return fed;
}

} // namespace admtool
