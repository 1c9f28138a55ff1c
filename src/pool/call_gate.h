// Keeps a shared object's state alive for the calls inside it: the calls
// count themselves in, and the party that ends that state closes the gate
// and waits for those inside to leave, for a bounded time.
#ifndef VEMO_ADM_CALL_GATE_H
#define VEMO_ADM_CALL_GATE_H

#include <atomic>
#include <cstdint>

#include "vemoadm/adm_reader_slots.h"

namespace AdmAudioDelayMeasurement {

// Constant-initialised and trivially destructible: usable before any
// initialiser and after every destructor has run.
class CallGate {
public:
    // The caller's slot while the gate is open; null once it is closed.
    std::atomic<uint32_t> *Enter() { return calls_.Enter(closed_); }
    static void Leave(std::atomic<uint32_t> &slot) { ReaderSlots::Leave(slot); }

    // Lets no further call in and waits up to `bound` for those inside;
    // false when one is still inside.
    bool Close(ReaderSlots::Clock::duration bound)
    {
        closed_.store(true, std::memory_order_seq_cst);
        return calls_.WaitUntilEmpty(ReaderSlots::Clock::now() + bound);
    }

private:
    ReaderSlots calls_;
    std::atomic<bool> closed_{false};
};

} // namespace AdmAudioDelayMeasurement

#endif // VEMO_ADM_CALL_GATE_H
