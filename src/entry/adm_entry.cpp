// The host's C interface and the process-wide enable switch.
//
// No exception leaves these functions: a failure inside (a failed allocation
// above all) ends the call quietly, with the pool as it was before the
// failing step, since the pool's own steps either complete or change nothing.
//
// Once the library has released its pool (unload or exit) the calls find no
// pool and do nothing; only ADMDetect's check of its pointers still logs.
#include <atomic>
#include <chrono>
#include <string>
#include <string_view>

#include "vemoadm/adm_pool.h"
#include "log/adm_log.h"
#include "pool/adm_pool_instance.h"
#include "property.h"
#include "vemoadm/vemo_adm.h"

namespace AdmAudioDelayMeasurement {
namespace {

constexpr const char *kDebugKey = "audio.latencymeas.debug";

// Constant-initialised and trivially destructible, so it is valid before any
// initialiser runs and after every destructor. It guards no data, and where
// it must agree with the pool (turned off as the last detector goes, asked
// before a detector is added) it is written and read under the pool's
// writers' mutex, so relaxed accesses suffice.
std::atomic<bool> admEnabled{false};

bool DebugParameterIsOn()
{
    char value[PROPERTY_VALUE_MAX] = {};
    property_get(kDebugKey, value, "0");
    return value[0] == '1' && value[1] == '\0';
}

// Kept out of ADMDetect, so that the call made while measurement is off is
// a test of the switch and a return.
[[gnu::cold, gnu::noinline]] void RejectMissingInput() noexcept
{
    try {
        AdmLog(AdmMessage::InvalidInput, "ADMDetect");
    } catch (...) {
    }
}

// A pair's first buffer only opens its detector, whatever it holds; it
// opens none once measurement has gone off, so that no detector outlives
// the switch. Kept out of Detect, whose steady path then keeps its frame small.
[[gnu::cold, gnu::noinline]] void OpenPair(Pool &pool, int32_t ioHandle, std::string_view stage,
                                           const ReaderTicket &ticket)
{
    (void)pool.Open(
        ioHandle, std::string(stage), [] { return admEnabled.load(std::memory_order_relaxed); }, &ticket);
}

// No array on its frame: the stack protector would check it on every buffer
// only because the call's ticket is handed on by address.
[[gnu::noinline]] __attribute__((no_stack_protector)) void Detect(int32_t ioHandle, const char *stage,
                                                                  const ADMAudioConfig &cfg, const void *data,
                                                                  uint64_t size) noexcept
{
    try {
        const PoolCall pool;
        if (!pool) {
            return;
        }
        // The call counted itself in on the pool's readers.
        pool->Lock().AssertReading();
        // On the stack: a steady stream's call allocates nothing, whatever the stage's length.
        const std::string_view stageName(stage);
        const PairTag tag(ioHandle, stageName);
        if (auto *detector = pool->GetActivePtr(tag)) {
            detector->CheckMockedPcmData(cfg, data, size);
            return;
        }
        OpenPair(*pool, ioHandle, stageName, pool.Ticket());
    } catch (...) {
    }
}

} // namespace
} // namespace AdmAudioDelayMeasurement

using AdmAudioDelayMeasurement::AdmDiagMessage;
using AdmAudioDelayMeasurement::AdmLog;
using AdmAudioDelayMeasurement::AdmMessage;
using AdmAudioDelayMeasurement::admEnabled;
using AdmAudioDelayMeasurement::PoolControlCall;

extern "C" VEMO_ADM_EXPORT void EnableADM(void)
{
    try {
        // Nothing to measure with, and the parameter store may be gone too.
        if (AdmAudioDelayMeasurement::PoolReleased()) {
            return;
        }
        // Any other text leaves the switch as it is: clearing the parameter
        // does not stop a running measurement.
        if (AdmAudioDelayMeasurement::DebugParameterIsOn()) {
            admEnabled.store(true, std::memory_order_relaxed);
            AdmLog(AdmMessage::Enable);
        }
    } catch (...) {
    }
}

extern "C" VEMO_ADM_EXPORT void ADMDetect(int32_t ioHandle, const char *stage, const ADMAudioConfig *cfg,
                                          const void *data, uint64_t size)
{
    if (stage == nullptr || cfg == nullptr || data == nullptr) {
        AdmAudioDelayMeasurement::RejectMissingInput();
        return;
    }
    if (!admEnabled.load(std::memory_order_relaxed)) {
        return;
    }
    AdmAudioDelayMeasurement::Detect(ioHandle, stage, *cfg, data, size);
}

extern "C" VEMO_ADM_EXPORT void DisableADMByHandle(int32_t ioHandle)
{
    try {
        if (!admEnabled.load(std::memory_order_relaxed)) {
            return;
        }
        const PoolControlCall pool;
        if (!pool) {
            return;
        }
        // Decided under the exclusion Open takes, which asks the switch
        // there: a pair that another thread opens meanwhile either keeps
        // measurement on or is not opened.
        bool emptied = false;
        const auto erased = pool->Erase(
            ioHandle,
            [&emptied] {
                admEnabled.store(false, std::memory_order_relaxed);
                emptied = true;
            },
            nullptr);
        if (erased.unfreed != 0) {
            const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(pool->EraseReaderWait());
            AdmLog(AdmDiagMessage::ReadersStayed, "DisableADMByHandle", static_cast<int>(waitMs.count()), ioHandle,
                   erased.unfreed);
        }
        if (!emptied) {
            AdmLog(AdmMessage::DisableHandle, ioHandle, erased.removed);
            return;
        }
        AdmLog(AdmMessage::Disable);
    } catch (...) {
    }
}
