// How much of a real-time host thread's time may go to spinning before its
// deadlines. A thread at SCHED_FIFO that spins leaves the CPU to nothing of
// lower priority; the budget keeps an ordinary process its share however
// dense the deadlines are.
#ifndef ADMTOOL_SIM_SPIN_BUDGET_H
#define ADMTOOL_SIM_SPIN_BUDGET_H

#include <cstdint>

namespace admtool {

class SpinBudget {
public:
    // At most this share of the time since the thread started, spins included.
    static constexpr int64_t kShareDivisor = 4;

    explicit SpinBudget(int64_t start_ns) : start_ns_(start_ns) {}

    // True while the spins so far stay within the share of the time elapsed by `now_ns`.
    bool MaySpin(int64_t now_ns) const { return spun_ns_ * kShareDivisor <= now_ns - start_ns_; }
    void Spun(int64_t ns) { spun_ns_ += ns; }

private:
    int64_t start_ns_;
    int64_t spun_ns_ = 0;
};

} // namespace admtool

#endif
