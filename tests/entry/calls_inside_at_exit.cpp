// Threads inside ADMDetect while the process exits. Eight threads feed bursts
// to their own pairs until the end; one more thread's call is held inside the
// library, in the log statement of its detection, across the library's
// release of its pool:
//   returns-soon  the call returns 10 ms after the release has begun: the
//                 release waits for it before destroying the pool, so by the
//                 time an atexit handler that runs after the release looks,
//                 the call has left the log statement. A release that looks
//                 sooner than its bound went ahead; one that looks later
//                 gave up on a thread the machine's load kept from running,
//                 and the call then finishes as in `stays`.
//   stays         the call stays until that handler lets it go: the release
//                 gives up waiting, bounded, and leaves the pool alive, on
//                 which the call then finishes.
// Exit status 0 on success, 1 with a message otherwise. A call that reached a
// destroyed pool is reported by AddressSanitizer (asan-ubsan preset).
#include <semaphore.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "vemoadm/adm_pool.h"
#include "detector_test_support.h"
#include "hilog.h"
#include "property.h"
#include "vemoadm/vemo_adm.h"

namespace {

using AdmAudioDelayMeasurement::GetADMPoolInstance;

enum class Mode { ReturnsSoon, Stays };

// All state the threads and the handler use is trivially destructible or
// leaked, so it is still valid while the process exits.
Mode g_mode = Mode::ReturnsSoon;
thread_local bool t_held = false;  // on the thread whose call is held
std::atomic<bool> g_holding{false};
std::atomic<bool> g_heldCallLeftLog{false};
std::atomic<bool> g_heldCallReturned{false};
std::atomic<std::chrono::steady_clock::rep> g_mainReturnedAt{0};
sem_t g_heldCallInside;
sem_t g_letGo;
sem_t g_heldCallDone;
const ADMAudioConfig kCfg{2, 48000, ADM_FORMAT_S16};
const vemo_test::Frames *g_quiet = nullptr;
const vemo_test::Frames *g_burst = nullptr;

constexpr int kFeeders = 8;
constexpr int32_t kHeldHandle = 100;
// Enough quiet buffers to pass 100 ms after a peak.
constexpr int kQuietBuffersToReport = 12;
// How long the library's release waits for calls inside.
constexpr std::chrono::milliseconds kReleaseBound{200};

[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "calls_inside_at_exit: %s\n", what);
    std::_Exit(1);
}

// False when `seconds` passed first.
bool WaitFor(sem_t *sem, int seconds)
{
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += seconds;
    while (sem_timedwait(sem, &deadline) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// Runs on the thread that logs, inside its ADMDetect call.
void HoldTheHeldCall(const HiLogRecord *, void *)
{
    if (!t_held || g_holding.exchange(true)) {
        return;
    }
    sem_post(&g_heldCallInside);
    if (g_mode == Mode::Stays) {
        if (!WaitFor(&g_letGo, 30)) {
            Fail("the held call was never let go: did the release wait without bound?");
        }
        return;
    }
    for (int ms = 0; GetADMPoolInstance() != nullptr; ++ms) {
        if (ms == 30000) {
            Fail("the release never began");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    g_heldCallLeftLog.store(true);
}

void Feed(int32_t ioHandle, const vemo_test::Frames &frames)
{
    ADMDetect(ioHandle, "render", &kCfg, frames.samples.data(), frames.Bytes());
}

// Bursts, each followed by enough quiet to report it, until the process ends.
[[noreturn]] void FeedBursts(int32_t ioHandle)
{
    for (;;) {
        Feed(ioHandle, *g_burst);
        for (int i = 0; i < kQuietBuffersToReport; ++i) {
            Feed(ioHandle, *g_quiet);
        }
    }
}

[[noreturn]] void FeedTheHeldPair()
{
    t_held = true;
    Feed(kHeldHandle, *g_burst);
    for (int i = 0; i < kQuietBuffersToReport; ++i) {
        Feed(kHeldHandle, *g_quiet);  // one of them logs, and is held
    }
    g_heldCallReturned.store(true);
    sem_post(&g_heldCallDone);
    FeedBursts(kHeldHandle);
}

// Registered before the first call, so it runs after the library's release.
void AfterTheRelease()
{
    if (GetADMPoolInstance() != nullptr) {
        Fail("the pool is still reachable after the library released it");
    }
    if (g_mode == Mode::ReturnsSoon) {
        const auto sinceMainReturned = std::chrono::steady_clock::now().time_since_epoch() -
                                       std::chrono::steady_clock::duration(g_mainReturnedAt.load());
        if (!g_heldCallLeftLog.load() && sinceMainReturned < kReleaseBound) {
            Fail("the release went ahead while a call was inside");
        }
    } else {
        if (g_heldCallReturned.load()) {
            Fail("the held call returned before it was let go");
        }
        sem_post(&g_letGo);
    }
    // Between leaving the library and saying so, the call may still be on
    // its way out.
    if (!WaitFor(&g_heldCallDone, 30)) {
        Fail("the call held past the release never returned");
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 || (std::strcmp(argv[1], "returns-soon") != 0 && std::strcmp(argv[1], "stays") != 0)) {
        std::fprintf(stderr, "usage: calls_inside_at_exit returns-soon|stays\n");
        return 2;
    }
    g_mode = std::strcmp(argv[1], "stays") == 0 ? Mode::Stays : Mode::ReturnsSoon;
    // Made before the handler is registered, so they outlive it.
    property_set("audio.latencymeas.debug", "1");
    HiLogSetCapture(HoldTheHeldCall, nullptr, 0);
    sem_init(&g_heldCallInside, 0, 0);
    sem_init(&g_letGo, 0, 0);
    sem_init(&g_heldCallDone, 0, 0);
    g_quiet = new vemo_test::Frames(480, 2);  // leaked: the threads read them to the end
    auto *burst = new vemo_test::Frames(480, 2);
    burst->Set(400, {20000, 20000});
    g_burst = burst;
    if (std::atexit(AfterTheRelease) != 0) {
        Fail("cannot register the atexit handler");
    }

    EnableADM();
    for (int32_t ioHandle = 1; ioHandle <= kFeeders; ++ioHandle) {
        Feed(ioHandle, *g_quiet);  // opens
        std::thread(FeedBursts, ioHandle).detach();
    }
    Feed(kHeldHandle, *g_quiet);  // opens
    std::thread(FeedTheHeldPair).detach();
    if (!WaitFor(&g_heldCallInside, 30)) {
        Fail("the held pair never reported its burst");
    }
    g_mainReturnedAt.store(std::chrono::steady_clock::now().time_since_epoch().count());
    return 0;
}
