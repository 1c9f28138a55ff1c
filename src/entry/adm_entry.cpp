// The host's C interface and the process-wide enable switch.
//
// No exception leaves these functions: a failure inside (a failed allocation
// above all) ends the call, with the pool as it was before the failing step,
// since the pool's own steps either complete or change nothing, and is
// counted and logged at the 1st, 2nd, 4th ... of the process. The one
// exception let through is a thread's cancellation, whose unwinding must
// reach the thread's start to end it.
//
// Once the library has released its pool (unload or exit) the calls find no
// pool and do nothing; only the check of ADMDetect's pointers still logs.
#include <cxxabi.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <string>
#include <string_view>

#include "pool/adm_pool.h"
#include "entry/held_handles.h"
#include "log/adm_log.h"
#include "log/rare_failure.h"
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

// A failure contained in the entry point `entry`, and what was thrown.
[[gnu::cold, gnu::noinline]] void NoteContained(const char *entry, const char *what)
{
    if (const uint32_t nth = CountRareFailure(RareFailure::Contained)) {
        AdmLog(AdmDiagMessage::Contained, entry, what, nth);
    }
}

// Runs `call` for the entry point `entry`, containing whatever it throws
// but a cancellation of the thread (pthread_cancel), which must unwind on:
// swallowed, it aborts. The cancellation unwinds as an exception of no C++
// type, which is how it is told apart (a handler for abi::__forced_unwind
// would bind a reference to no object).
template <typename Call>
void Contained(const char *entry, Call &&call)
{
    try {
        call();
    } catch (const std::exception &thrown) {
        NoteContained(entry, thrown.what());
    } catch (...) {
        if (abi::__cxa_current_exception_type() == nullptr) {
            throw;
        }
        NoteContained(entry, "an exception of no standard type");
    }
}

bool DebugParameterIsOn()
{
    char value[PROPERTY_VALUE_MAX] = {};
    property_get(kDebugKey, value, "0");
    return value[0] == '1' && value[1] == '\0';
}

// Switched on under the writers' exclusion, where a removal that finds no
// hold switches measurement off: a hold counted before this store is then
// either seen by that removal or followed by this store, never undone by
// a removal that looked before the hold and stored after it.
void SwitchOn()
{
    const PoolControlCall pool;
    if (!pool) {
        admEnabled.store(true, std::memory_order_relaxed);
        return;
    }
    const ExclusiveHold<PoolMutex> turn(pool->Writers());
    admEnabled.store(true, std::memory_order_relaxed);
}

void Enable()
{
    // Nothing to measure with, and the parameter store may be gone too.
    if (PoolReleased()) {
        return;
    }
    // Any other text leaves the switch as it is: clearing the parameter
    // does not stop a running measurement.
    if (DebugParameterIsOn()) {
        SwitchOn();
        AdmLog(AdmMessage::Enable);
    }
}

// Kept out of the entry points, so that a call made while measurement is
// off is a test of the switch and a return.
[[gnu::cold, gnu::noinline]] void RejectMissingInput()
{
    Contained("ADMDetect", [] { AdmLog(AdmMessage::InvalidInput, "ADMDetect"); });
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

// The analysis a detector gives one host buffer, and the entry point that asks for it.
using Analysis = void (AudioDelayMeasurement::*)(const ADMAudioConfig &, const void *, uint64_t);
template <Analysis analyse>
constexpr const char *EntryOf()
{
    return analyse == &AudioDelayMeasurement::AnalyseBuffer ? "ADMDetect" : "ADMDetectAnyLength";
}

// No array on its frame: the stack protector would check it on every buffer
// only because the call's ticket is handed on by address.
template <Analysis analyse>
[[gnu::noinline]] __attribute__((no_stack_protector)) void Detect(int32_t ioHandle, const char *stage,
                                                                  const ADMAudioConfig &cfg, const void *data,
                                                                  uint64_t size)
{
    Contained(EntryOf<analyse>(), [&] {
        const PoolCall pool;
        if (!pool) {
            return;
        }
        // The call counted itself in on the pool's readers.
        pool->Readers().AssertReading();
        // On the stack: a steady stream's call allocates nothing, whatever the stage's length.
        const std::string_view stageName(stage);
        const PairTag tag(ioHandle, stageName);
        if (auto *detector = pool->GetActivePtr(tag)) {
            (detector->*analyse)(cfg, data, size);
            return;
        }
        OpenPair(*pool, ioHandle, stageName, pool.Ticket());
    });
}

template <Analysis analyse>
void DetectIfEnabled(int32_t ioHandle, const char *stage, const ADMAudioConfig *cfg, const void *data,
                     uint64_t size)
{
    if (stage == nullptr || cfg == nullptr || data == nullptr) {
        RejectMissingInput();
        return;
    }
    if (!admEnabled.load(std::memory_order_relaxed)) {
        return;
    }
    Detect<analyse>(ioHandle, stage, *cfg, data, size);
}

// Measurement stays on while a probe holds a handle, whatever it has fed.
void DisableHandle(int32_t ioHandle)
{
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
            if (held_handles::AnyHeld()) {
                return;
            }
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
}

} // namespace
} // namespace AdmAudioDelayMeasurement

namespace adm = AdmAudioDelayMeasurement;

extern "C" VEMO_ADM_EXPORT void EnableADM(void) { adm::Contained("EnableADM", adm::Enable); }

extern "C" VEMO_ADM_EXPORT void ADMDetect(int32_t ioHandle, const char *stage, const ADMAudioConfig *cfg,
                                          const void *data, uint64_t size)
{
    adm::DetectIfEnabled<&adm::AudioDelayMeasurement::AnalyseBuffer>(ioHandle, stage, cfg, data, size);
}

extern "C" VEMO_ADM_EXPORT void ADMDetectAnyLength(int32_t ioHandle, const char *stage, const ADMAudioConfig *cfg,
                                                   const void *data, uint64_t size)
{
    adm::DetectIfEnabled<&adm::AudioDelayMeasurement::AnalyseAnyLength>(ioHandle, stage, cfg, data, size);
}

extern "C" VEMO_ADM_EXPORT int ADMIsEnabled(void) { return adm::admEnabled.load(std::memory_order_relaxed) ? 1 : 0; }

extern "C" VEMO_ADM_EXPORT int ADMHoldHandle(int32_t ioHandle)
{
    if (adm::PoolReleased() || !adm::held_handles::Hold(ioHandle)) {
        return -1;
    }
    adm::Contained("ADMHoldHandle", adm::Enable);
    return ADMIsEnabled();
}

extern "C" VEMO_ADM_EXPORT void ADMReleaseHandle(int32_t ioHandle)
{
    if (adm::held_handles::Release(ioHandle)) {
        adm::Contained("ADMReleaseHandle", [ioHandle] { adm::DisableHandle(ioHandle); });
    }
}

extern "C" VEMO_ADM_EXPORT void DisableADMByHandle(int32_t ioHandle)
{
    adm::Contained("DisableADMByHandle", [ioHandle] { adm::DisableHandle(ioHandle); });
}
