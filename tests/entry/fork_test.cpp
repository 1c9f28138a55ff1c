// A child forked while other threads are inside the library can use it: it
// opens a pair of its own and removes it again. Threads keep calling
// ADMDetect on their pairs, one of them opening and removing pairs too, while
// the main thread forks again and again, from the moment the threads start:
// their first calls make the pool, kept alone in this binary for that. A child that hangs is killed after
// a bounded wait and counts as a failure, so a hang fails the test instead
// of hanging it.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "debug_parameter.h"
#include "detector_test_support.h"
#include "hilog.h"
#include "sanitizer_build.h"
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif
#include "host_session.h"
#include "pool/adm_pool.h"
#include "vemoadm/vemo_adm.h"

namespace {

using AdmAudioDelayMeasurement::GetADMPoolInstance;
using vemo_test::Frames;

constexpr int kForks = 40;
constexpr int kSteadyThreads = 3;
constexpr int32_t kSteadyHandle = 100;
constexpr int32_t kChurnHandle = 200;
constexpr int32_t kChildHandle = 300;
constexpr auto kChildBound = std::chrono::seconds(20);

// The thread that opens and erases pairs rests outside the library while
// the main thread forks, where its calls under way would fail the child for
// reasons of the tool, not of the library; the others stay inside ADMDetect:
// - AddressSanitizer's allocator (GCC 12's runtime) takes no part in fork,
//   so a child forked while that thread holds one of its locks waits for it
//   for ever;
// - valgrind checks each child for leaks at its exit, and what that
//   thread's calls had allocated and not yet handed over (a detector being
//   opened or freed) exists in the child with no thread to own it.
bool ChurnMustRestForForks()
{
#ifdef VEMO_TEST_ADDRESS_SANITIZER
    return true;
#elif __has_include(<valgrind/valgrind.h>)
    return RUNNING_ON_VALGRIND != 0;
#else
    return false;
#endif
}

const ADMAudioConfig kStereo = vemo_test::Pcm16(2, 48000);
const Frames kQuiet{480, 2};

void Feed(int32_t ioHandle, const char *stage) { ADMDetect(ioHandle, stage, &kStereo, kQuiet.samples.data(), kQuiet.Bytes()); }

// In the child: only async-signal-safe exits, no test framework.
bool ChildOpensAndRemovesAPair(int32_t ioHandle)
{
    const auto pool = GetADMPoolInstance();
    const int32_t before = pool->Count();
    Feed(ioHandle, "child");
    if (pool->Count() != before + 1) {
        return false;
    }
    DisableADMByHandle(ioHandle);
    return pool->Count() == before;
}

// A thread whose state stays owned by the object that started it, unlike a
// std::thread's, which its running thread owns: in a child, where that
// thread does not exist, the state is then still reachable and not a leak.
class PlainThread {
public:
    explicit PlainThread(std::function<void()> body) : body_(std::move(body))
    {
        started_ = pthread_create(&thread_, nullptr, Run, this) == 0;
    }
    ~PlainThread()
    {
        if (started_) {
            pthread_join(thread_, nullptr);
        }
    }
    PlainThread(const PlainThread &) = delete;
    PlainThread &operator=(const PlainThread &) = delete;
    bool Started() const { return started_; }

private:
    static void *Run(void *self)
    {
        static_cast<PlainThread *>(self)->body_();
        return nullptr;
    }

    std::function<void()> body_;
    pthread_t thread_{};
    bool started_ = false;
};

enum class Outcome { kDone, kFailed, kHung };

Outcome WaitBounded(pid_t child)
{
    const auto deadline = std::chrono::steady_clock::now() + kChildBound;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return Outcome::kHung;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Outcome::kDone : Outcome::kFailed;
}

TEST(ForkWhileInside, EveryChildOpensAndRemovesAPairOfItsOwn)
{
    // Statements are counted, not written: no lock of the test's own in the
    // callback that a child could inherit held.
    static std::atomic<int> statements{0};
    HiLogSetCapture([](const HiLogRecord *, void *) { statements.fetch_add(1); }, nullptr, 0);
    {
        vemo_test::DebugParameter on("1");
        EnableADM();
    }
    std::atomic<bool> stop{false};
    std::atomic<int> running{0};
    std::vector<std::unique_ptr<PlainThread>> threads;
    for (int t = 0; t < kSteadyThreads; ++t) {
        threads.push_back(std::make_unique<PlainThread>([&, t] {
            Feed(kSteadyHandle + t, "steady");  // opens
            running.fetch_add(1);
            while (!stop.load(std::memory_order_relaxed)) {
                Feed(kSteadyHandle + t, "steady");
            }
        }));
    }
    std::atomic<bool> restRequested{false};
    std::atomic<bool> resting{false};
    // Once the steady pairs are open, so that removing its own pairs never
    // empties the pool, which would switch measurement off.
    threads.push_back(std::make_unique<PlainThread>([&] {
        while (running.load() < kSteadyThreads) {
            std::this_thread::yield();
        }
        running.fetch_add(1);
        for (int32_t i = 0; !stop.load(std::memory_order_relaxed); i = (i + 1) % 8) {
            Feed(kChurnHandle + i, "churn");  // opens
            Feed(kChurnHandle + i, "churn");
            DisableADMByHandle(kChurnHandle + i);
            // Read once: a request that came between two reads would find
            // the thread waiting without saying it rests.
            const bool rest = restRequested.load();
            resting.store(rest);
            while (rest && restRequested.load() && !stop.load()) {
                std::this_thread::yield();
            }
            resting.store(false);
        }
    }));
    for (const auto &thread : threads) {
        ASSERT_TRUE(thread->Started());
    }
    // The first forks meet the threads' first calls making the pool, unless
    // those calls' allocations must not be under way at a fork (above).
    const bool churnRests = ChurnMustRestForForks();
    while (churnRests && running.load() < kSteadyThreads + 1) {
        std::this_thread::yield();
    }
    int done = 0;
    int failed = 0;
    int hung = 0;
    for (int i = 0; i < kForks; ++i) {
        if (churnRests) {
            restRequested.store(true);
            while (!resting.load()) {
                std::this_thread::yield();
            }
        }
        const pid_t child = fork();
        if (child == 0) {
            _exit(ChildOpensAndRemovesAPair(kChildHandle + i) ? 0 : 1);
        }
        restRequested.store(false);
        ASSERT_GT(child, 0) << "fork failed";
        switch (WaitBounded(child)) {
        case Outcome::kDone:
            ++done;
            break;
        case Outcome::kFailed:
            ++failed;
            break;
        case Outcome::kHung:
            ++hung;
            break;
        }
    }
    stop.store(true);
    threads.clear();
    std::vector<int32_t> handles;
    for (int t = 0; t < kSteadyThreads; ++t) {
        handles.push_back(kSteadyHandle + t);
    }
    EXPECT_TRUE(vemo_test::SwitchOffRemoving(handles));
    HiLogSetCapture(nullptr, nullptr, 0);
    std::printf("forked %d children: %d done, %d failed, %d hung\n", kForks, done, failed, hung);
    EXPECT_EQ(done, kForks);
    EXPECT_EQ(hung, 0);
}

} // namespace
