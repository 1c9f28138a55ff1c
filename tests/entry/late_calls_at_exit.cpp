// Calls the entry points after the library has released its pool during
// exit: from an atexit handler registered before the first call (so it runs
// after the library's static destructors), and from a thread that keeps
// calling while the process exits. Every late call that would reach the pool
// must do nothing. Exit status 0 on success, 1 with a message otherwise.
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "vemoadm/adm_pool.h"
#include "detector_test_support.h"
#include "hilog.h"
#include "property.h"
#include "vemoadm/vemo_adm.h"

namespace {

using AdmAudioDelayMeasurement::GetADMPoolInstance;

// All state the late calls use is trivially destructible or leaked, so it
// is still valid while the process exits.
std::atomic<int> g_statements{0};
std::atomic<bool> g_released{false};
sem_t g_threadCalling;
sem_t g_threadCheckedLateCalls;
const ADMAudioConfig kCfg{2, 48000, ADM_FORMAT_S16};
const vemo_test::Frames *g_quiet = nullptr;

constexpr int kLateIterations = 1000;
// Enough quiet buffers to pass 100 ms after a peak.
constexpr int kQuietBuffersToReport = 12;

void CountStatement(const HiLogRecord *, void *) { g_statements.fetch_add(1); }

[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "late_calls_at_exit: %s\n", what);
    std::_Exit(1);
}

void Quiet(int32_t ioHandle)
{
    ADMDetect(ioHandle, "render", &kCfg, g_quiet->samples.data(), g_quiet->Bytes());
}

// Quiet buffers for the handle's pair, then the handle's disable, which
// logs while the pool is alive (handle 1 keeps it from emptying).
void FeedThenDisable(int32_t ioHandle, int quietBuffers)
{
    for (int i = 0; i < quietBuffers; ++i) {
        Quiet(ioHandle);
    }
    DisableADMByHandle(ioHandle);
}

// Runs until the process ends.
void KeepCalling()
{
    bool checked = false;
    for (int i = 0;; ++i) {
        FeedThenDisable(2, 1);
        if (i == 0) {
            sem_post(&g_threadCalling);
        }
        if (!checked && g_released.load()) {
            const int before = g_statements.load();
            for (int late = 0; late < kLateIterations; ++late) {
                FeedThenDisable(2, 1);
            }
            if (g_statements.load() != before) {
                Fail("a thread's call after the release reached the pool");
            }
            checked = true;
            sem_post(&g_threadCheckedLateCalls);
        }
    }
}

void LateCalls()
{
    if (GetADMPoolInstance() != nullptr) {
        Fail("the pool is still reachable after the library released it");
    }
    g_released.store(true);
    sem_wait(&g_threadCheckedLateCalls);

    // Handle 1 holds a pending peak: had these calls reached its detector,
    // the quiet buffers would report it and the disable would log.
    const int before = g_statements.load();
    FeedThenDisable(1, kQuietBuffersToReport);
    if (g_statements.load() != before) {
        Fail("a call from an atexit handler reached the pool");
    }
    // Nor does switching on again.
    EnableADM();
    FeedThenDisable(1, kQuietBuffersToReport);
    if (g_statements.load() != before || GetADMPoolInstance() != nullptr) {
        Fail("a call after a late EnableADM reached the pool");
    }
}

} // namespace

int main()
{
    // Made before the handler is registered, so the parameter store outlives it.
    property_set("audio.latencymeas.debug", "1");
    HiLogSetCapture(CountStatement, nullptr, 0);
    sem_init(&g_threadCalling, 0, 0);
    sem_init(&g_threadCheckedLateCalls, 0, 0);
    g_quiet = new vemo_test::Frames(480, 2);  // leaked: the late calls read it
    if (std::atexit(LateCalls) != 0) {
        Fail("cannot register the atexit handler");
    }

    EnableADM();
    Quiet(1);  // opens
    vemo_test::Frames burst(480, 2);
    burst.Set(400, {20000, 20000});
    ADMDetect(1, "render", &kCfg, burst.samples.data(), burst.Bytes());

    std::thread(KeepCalling).detach();
    sem_wait(&g_threadCalling);
    return 0;
}
