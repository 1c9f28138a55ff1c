// The process's pool: made once even when the first calls race, shared by
// every caller. Kept alone in its binary so that its calls are the first.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "pool/adm_pool.h"

namespace {

using AdmAudioDelayMeasurement::GetADMPoolInstance;
using Pool = AdmAudioDelayMeasurement::ADMPool<AdmAudioDelayMeasurement::AudioDelayMeasurement>;

TEST(PoolInstance, RacingFirstCallsShareOnePoolEachWithItsOwnReference)
{
    constexpr int kThreads = 16;
    std::atomic<int> arrived{0};
    std::vector<std::shared_ptr<Pool>> got(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            // Let every thread reach the start before any of them calls.
            arrived.fetch_add(1);
            while (arrived.load() < kThreads) {
                std::this_thread::yield();
            }
            got[i] = GetADMPoolInstance();
        });
    }
    for (auto &t : threads) {
        t.join();
    }
    ASSERT_NE(got[0], nullptr);
    for (const auto &pool : got) {
        EXPECT_EQ(pool.get(), got[0].get());
    }
    // The library's own reference, plus one per caller.
    EXPECT_EQ(got[0].use_count(), kThreads + 1);
    EXPECT_EQ(got[0]->Count(), 0);
    got.clear();
    const auto again = GetADMPoolInstance();
    EXPECT_EQ(again.use_count(), 2);
}

} // namespace
