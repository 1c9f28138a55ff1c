// The capture hook: what a record carries, where it is delivered, and that
// changing the capture never splits or misroutes a statement.
#include "hilog.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "virtual_clock.h"
#include "log_capture.h"

namespace {

TEST(HiLogCapture, RecordCarriesEveryField)
{
    virtual_host::LogCapture capture;
    const int length = HiLogPrintDictNew(3, 4, 0xD002562, "VemoADM", 0x12345678, 275,
                                         "disable AudioDelayMeasurement in io_handle=%d;count=%d", 7, 2);
    const std::string expected = "disable AudioDelayMeasurement in io_handle=7;count=2";
    // The return value is the length of the formatted message, with 7 and 2 already filled in, not
    // that of the format.
    EXPECT_EQ(length, static_cast<int>(expected.size()));
    const auto records = capture.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, 3);
    EXPECT_EQ(records[0].level, 4);
    EXPECT_EQ(records[0].domain, 0xD002562u);
    EXPECT_EQ(records[0].tag, "VemoADM");
    EXPECT_EQ(records[0].moduleId, 0x12345678u);
    EXPECT_EQ(records[0].fmtOffset, 275u);
    EXPECT_EQ(records[0].message, expected);
}

// Tests that count the library's clock reads capture its statements; the
// logging must not add reads of its own there.
TEST(HiLogCapture, CaptureOnlyStatementReadsNoClock)
{
    virtual_host::VirtualClock clock;
    virtual_host::LogCapture capture;
    HiLogPrintDictNew(3, 4, 0xD002562, "VemoADM", 0, 171, "enable AudioDelayMeasurement");
    // Shows that the statement did arrive; without it, zero clock reads could also mean that
    // nothing was logged.
    EXPECT_EQ(capture.Records().size(), 1u);
    EXPECT_EQ(clock.Reads(), 0u);
}

TEST(HiLogCapture, NullTagArrivesEmpty)
{
    virtual_host::LogCapture capture;
    HiLogPrintDictNew(3, 6, 1, nullptr, 0, 0, "x");
    // Asserted rather than expected, since the next line indexes the list.
    ASSERT_EQ(capture.Records().size(), 1u);
    EXPECT_EQ(capture.Records()[0].tag, "");
}

TEST(HiLogCapture, DeliveredOnTheLoggingThread)
{
    // Plain fields are enough: the worker writes them during its log call, and join() orders those
    // writes before the checks below.
    struct Seen {
        std::thread::id thread;
        int calls = 0;
    } seen;
    HiLogSetCapture(
        [](const HiLogRecord *, void *user) {
            auto *s = static_cast<Seen *>(user);
            s->thread = std::this_thread::get_id();
            ++s->calls;
        },
        &seen, 0);
    std::thread::id logger;
    std::thread([&logger] {
        logger = std::this_thread::get_id();
        HiLogPrintDictNew(3, 4, 1, "t", 0, 0, "from a worker");
    }).join();
    // The hook holds a pointer to the local `seen`, so it is removed before that goes out of
    // scope.
    HiLogSetCapture(nullptr, nullptr, 0);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.thread, logger);
}

// Loggers run while the capture is switched between two counters. Every
// statement reaches exactly one of them, and once HiLogSetCapture has
// returned the capture it replaced receives nothing more.
TEST(HiLogCapture, SwitchingWhileLoggingLosesAndMisroutesNothing)
{
    // Atomic because the four loggers can be inside the callback at the same time as the switching
    // thread changes `retired`.
    struct Counter {
        std::atomic<long> records{0};
        std::atomic<bool> retired{false};
        std::atomic<long> afterRetirement{0};
    };
    const HiLogCaptureFn count = [](const HiLogRecord *, void *user) {
        auto *c = static_cast<Counter *>(user);
        c->records.fetch_add(1);
        if (c->retired.load()) {
            c->afterRetirement.fetch_add(1);
        }
    };
    Counter counters[2];
    HiLogSetCapture(count, &counters[0], 0);

    constexpr int kLoggers = 4;
    constexpr int kStatementsEach = 5000;
    std::atomic<int> loggersDone{0};
    std::vector<std::thread> loggers;
    for (int t = 0; t < kLoggers; ++t) {
        loggers.emplace_back([&loggersDone] {
            for (int i = 0; i < kStatementsEach; ++i) {
                HiLogPrintDictNew(3, 4, 1, "t", 0, 0, "statement %d", i);
            }
            loggersDone.fetch_add(1);
        });
    }
    int active = 0;
    while (loggersDone.load() < kLoggers) {
        // With two counters this flips the index: 0 gives 1, and 1 gives 0.
        const int next = 1 - active;
        // Cleared before the counter is installed again, or its first new records would be taken
        // for late ones.
        counters[next].retired.store(false);
        HiLogSetCapture(count, &counters[next], 0);
        // Set after HiLogSetCapture has returned, so a callback that finishes during the switch is
        // not counted as late, while one that starts afterwards is.
        counters[active].retired.store(true);
        active = next;
    }
    for (auto &logger : loggers) {
        logger.join();
    }
    // Removed after the joins, so no statement misses a counter, and before the counters leave
    // scope.
    HiLogSetCapture(nullptr, nullptr, 0);

    // The sum must be 4 * 5000 = 20000: a lost statement makes it smaller, one delivered to both
    // counters makes it larger.
    EXPECT_EQ(counters[0].records.load() + counters[1].records.load(), long{kLoggers} * kStatementsEach);
    EXPECT_EQ(counters[0].afterRetirement.load(), 0);
    EXPECT_EQ(counters[1].afterRetirement.load(), 0);
}

} // namespace
