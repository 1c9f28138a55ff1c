// Priority inversion on one CPU, as a host meets it: an audio thread
// (SCHED_FIFO 80) calls ADMDetect every 2 ms on its own pair, a control
// thread (SCHED_OTHER) opens and erases pairs, and a SCHED_FIFO 40 hog spins
// 30 ms of every 60. Prints the audio thread's call durations (median, p99,
// p99.9, max) first without the control thread, then with it, in one run.
// Needs the right to set SCHED_FIFO (root or CAP_SYS_NICE); without it the
// program says so and exits 1, printing no figure.
#include <sched.h>
#include <sys/mman.h>
#include <time.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "hilog.h"
#include "property.h"
#include "realtime_thread.h"
#include "vemoadm/vemo_adm.h"

namespace vemo_bench {
namespace {

constexpr int32_t kAudioHandle = 1;
constexpr int32_t kFirstWriterHandle = 1000;
constexpr int32_t kWriterHandles = 64;
constexpr uint32_t kFrames = 480;
constexpr uint32_t kChannels = 2;

struct Options {
    double seconds = 5.0;       // per phase
    double period_ms = 2.0;     // of the audio thread's calls
    double hog_spin_ms = 30.0;  // the hog spins this long ...
    double hog_cycle_ms = 60.0; // ... of every this long
    int cpu = -1;               // -1: the first the process may use
    int audio_priority = 80;
    int hog_priority = 40;
};

int64_t NowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

void SleepUntilNs(int64_t deadlineNs)
{
    const timespec deadline{static_cast<time_t>(deadlineNs / 1000000000), static_cast<long>(deadlineNs % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
    }
}

const ADMAudioConfig kConfig{kChannels, 48000, ADM_FORMAT_S16};
const std::vector<int16_t> kQuiet(kFrames * kChannels, 0);

void Feed(int32_t ioHandle, const char *stage) { ADMDetect(ioHandle, stage, &kConfig, kQuiet.data(), kQuiet.size() * 2); }

struct Phase {
    std::vector<double> callsUs;
    uint64_t writerCycles = 0;
};

double QuantileUs(std::vector<double> sorted, double q)
{
    if (sorted.empty()) {
        return 0;
    }
    std::sort(sorted.begin(), sorted.end());
    const size_t at = static_cast<size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(at, sorted.size() - 1)];
}

// One phase: the hog and the audio thread, and the control thread if asked.
// Empty when a thread could not get its scheduling.
std::optional<Phase> RunPhase(const Options &o, bool withWriter, std::string &error)
{
    const auto calls = static_cast<size_t>(o.seconds * 1000.0 / o.period_ms);
    const auto periodNs = static_cast<int64_t>(o.period_ms * 1e6);
    const auto spinNs = static_cast<int64_t>(o.hog_spin_ms * 1e6);
    const auto restNs = static_cast<int64_t>((o.hog_cycle_ms - o.hog_spin_ms) * 1e6);
    std::atomic<bool> stop{false};
    Phase phase;
    phase.callsUs.reserve(calls);

    std::optional<RealtimeThread> writer;
    if (withWriter) {
        writer.emplace(Scheduling{SCHED_OTHER, 0}, stop, [&] {
            for (int32_t i = 0; !stop.load(std::memory_order_relaxed); i = (i + 1) % kWriterHandles) {
                Feed(kFirstWriterHandle + i, "control");  // opens the pair
                DisableADMByHandle(kFirstWriterHandle + i);
                ++phase.writerCycles;
            }
        });
        if (!writer->Started()) {
            error = writer->Error();
            return std::nullopt;
        }
    }
    RealtimeThread hog(Scheduling{SCHED_FIFO, o.hog_priority}, stop, [&] {
        while (!stop.load(std::memory_order_relaxed)) {
            const int64_t spinEnd = NowNs() + spinNs;
            while (NowNs() < spinEnd) {
            }
            SleepUntilNs(NowNs() + restNs);
        }
    });
    if (!hog.Started()) {
        error = hog.Error();
        return std::nullopt;
    }
    RealtimeThread audio(Scheduling{SCHED_FIFO, o.audio_priority}, stop, [&] {
        int64_t next = NowNs();
        for (size_t i = 0; i < calls && !stop.load(std::memory_order_relaxed); ++i) {
            next += periodNs;
            SleepUntilNs(next);
            const int64_t start = NowNs();
            Feed(kAudioHandle, "audio");
            phase.callsUs.push_back(static_cast<double>(NowNs() - start) / 1e3);
        }
        stop.store(true);
    });
    if (!audio.Started()) {
        error = audio.Error();
        return std::nullopt;
    }
    audio.Join();
    hog.Join();
    if (writer) {
        writer->Join();
    }
    return phase;
}

void PrintRow(const char *name, const Phase &p)
{
    std::printf("%-20s %7zu %10.1f %10.1f %10.1f %10.1f %14llu\n", name, p.callsUs.size(), QuantileUs(p.callsUs, 0.5),
                QuantileUs(p.callsUs, 0.99), QuantileUs(p.callsUs, 0.999), QuantileUs(p.callsUs, 1.0),
                static_cast<unsigned long long>(p.writerCycles));
}

int Run(const Options &o)
{
    const int cpu = o.cpu >= 0 ? o.cpu : FirstAllowedCpu();
    std::string error;
    if (!PinProcessTo(cpu, error)) {
        std::fprintf(stderr, "adm_inversion: %s\n", error.c_str());
        return 1;
    }
    // What is mapped now stays in memory; later mappings (the threads'
    // stacks) may exceed an unprivileged locking limit, so they are not locked.
    if (mlockall(MCL_CURRENT) != 0) {
        std::perror("adm_inversion: mlockall (going on without it)");
    }
    HiLogSetCapture([](const HiLogRecord *, void *) {}, nullptr, 0);
    property_set("audio.latencymeas.debug", "1");
    EnableADM();
    Feed(kAudioHandle, "audio");  // opens the audio thread's pair
    Feed(kAudioHandle, "audio");  // sets its detector up

    const std::optional<Phase> alone = RunPhase(o, false, error);
    const std::optional<Phase> churned = alone ? RunPhase(o, true, error) : std::nullopt;
    DisableADMByHandle(kAudioHandle);
    HiLogSetCapture(nullptr, nullptr, 0);
    if (!churned) {
        std::fprintf(stderr, "adm_inversion: %s: no figures (SCHED_FIFO needs root or CAP_SYS_NICE)\n",
                     error.c_str());
        return 1;
    }
    std::printf("one CPU (%d); audio thread SCHED_FIFO %d calling ADMDetect every %.1f ms; hog SCHED_FIFO %d "
                "spinning %.0f ms of every %.0f ms; control thread SCHED_OTHER opening and erasing pairs\n",
                cpu, o.audio_priority, o.period_ms, o.hog_priority, o.hog_spin_ms, o.hog_cycle_ms);
    std::printf("%-20s %7s %10s %10s %10s %10s %14s\n", "audio thread's call", "calls", "median_us", "p99_us",
                "p99.9_us", "max_us", "control_cycles");
    PrintRow("without control", *alone);
    PrintRow("with control", *churned);
    return 0;
}

} // namespace
} // namespace vemo_bench

int main(int argc, char **argv)
{
    vemo_bench::Options o;
    CLI::App app{"Measures how long an audio thread's ADMDetect call takes while a lower-priority thread opens and "
                 "erases pairs and a middle-priority hog keeps that thread off the CPU."};
    app.add_option("--seconds", o.seconds, "Length of each phase, seconds")->default_val(o.seconds)->check(CLI::PositiveNumber);
    app.add_option("--period-ms", o.period_ms, "Audio thread's call period, milliseconds")
        ->default_val(o.period_ms)
        ->check(CLI::PositiveNumber);
    app.add_option("--hog-spin-ms", o.hog_spin_ms, "How long the hog spins in each cycle, milliseconds")
        ->default_val(o.hog_spin_ms)
        ->check(CLI::NonNegativeNumber);
    app.add_option("--hog-cycle-ms", o.hog_cycle_ms, "The hog's cycle, milliseconds")
        ->default_val(o.hog_cycle_ms)
        ->check(CLI::PositiveNumber);
    app.add_option("--cpu", o.cpu, "CPU to run every thread on (default: the first the process may use)")
        ->check(CLI::NonNegativeNumber);
    app.footer("Exit status: 0 figures printed, 1 a thread could not start with its scheduling, 2 bad usage.");
    try {
        app.parse(argc, argv);
        if (o.hog_spin_ms > o.hog_cycle_ms) {
            throw CLI::ValidationError("--hog-spin-ms", "must not exceed --hog-cycle-ms");
        }
    } catch (const CLI::ParseError &e) {
        const int status = app.exit(e);
        return status == 0 ? 0 : 2;
    }
    try {
        return vemo_bench::Run(o);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "adm_inversion: %s\n", e.what());
        return 1;
    }
}
