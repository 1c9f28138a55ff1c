// A real-time host thread spins before its deadlines only within its share
// of the time, however close together the deadlines come.
#include "sim/spin_budget.h"

#include <gtest/gtest.h>

namespace admtool {
namespace {

TEST(SpinBudget, KeepsTheSpinsWithinAQuarterOfTheTimeAndAllowsSparseOnesAll)
{
    constexpr int64_t kSpinNs = 300'000;
    constexpr int64_t kRunNs = 1'000'000'000;
    const struct {
        const char *name;
        int64_t deadline_every_ns;
        int64_t most_spun_ns;  // over the run
    } cases[] = {
        {"every 10 ms: 3 % spinning, all allowed", 10'000'000, kRunNs / 10'000'000 * kSpinNs},
        {"every 0.1 ms: the quarter", 100'000, kRunNs / 4 + kSpinNs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SpinBudget budget(0);
        int64_t spun_ns = 0;
        for (int64_t now_ns = c.deadline_every_ns; now_ns <= kRunNs; now_ns += c.deadline_every_ns) {
            if (budget.MaySpin(now_ns)) {
                budget.Spun(kSpinNs);
                spun_ns += kSpinNs;
            }
        }
        EXPECT_LE(spun_ns, c.most_spun_ns);
        EXPECT_GE(spun_ns, c.most_spun_ns - kSpinNs);
    }
}

} // namespace
} // namespace admtool
