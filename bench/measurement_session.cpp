/*
 * Switches measurement on, warms up a detector per pair and counts log statements through a
 * capture callback that shares an atomic with the session. After Open, WorkingBufferOf can give
 * the address to place host bytes against.
 */
#include "measurement_session.h"

#include <algorithm>

#include "pool/adm_pool.h"
#include "hilog.h"
#include "property.h"

namespace vemo_bench {
namespace {

constexpr const char *kDebugKey = "audio.latencymeas.debug";

void CountStatement(const HiLogRecord *, void *user)
{
    static_cast<std::atomic<uint64_t> *>(user)->fetch_add(1, std::memory_order_relaxed);
}

} // namespace

MeasurementSession::MeasurementSession()
{
    // Capture starts first, so statements logged while measurement is switched on are counted.
    HiLogSetCapture(CountStatement, &statements_, 0);
    property_set(kDebugKey, "1");
    EnableADM();
}

MeasurementSession::~MeasurementSession()
{
    for (const int32_t ioHandle : ioHandles_) {
        DisableADMByHandle(ioHandle);
    }
    property_set(kDebugKey, nullptr);
    HiLogSetCapture(nullptr, nullptr, 0);
}

void MeasurementSession::Open(const Pair &pair, const HostBuffer &buffer)
{
    // Disabling goes by handle alone, so pairs sharing a handle need one entry.
    if (std::find(ioHandles_.begin(), ioHandles_.end(), pair.ioHandle) == ioHandles_.end()) {
        ioHandles_.push_back(pair.ioHandle);
    }
    Feed(pair, buffer);
    Feed(pair, buffer);
    // Reset last, so what the two warm-up calls log does not count.
    statements_.store(0, std::memory_order_relaxed);
}

void Feed(const Pair &pair, const HostBuffer &buffer)
{
    (NeedsAnyLength(buffer) ? ADMDetectAnyLength : ADMDetect)(pair.ioHandle, pair.stage.c_str(), &buffer.config,
                                                               buffer.bytes.Data(), buffer.bytes.Size());
}

const void *WorkingBufferOf(const Pair &pair)
{
    const auto pool = AdmAudioDelayMeasurement::GetADMPoolInstance();
    const AdmAudioDelayMeasurement::PoolReadHold reading(pool->Readers());
    const auto *detector = pool->GetActivePtr(AdmAudioDelayMeasurement::PairTag(pair.ioHandle, pair.stage));
    // The read hold ends on return, so the address serves for comparing, not reading.
    return detector == nullptr ? nullptr : detector->GetCache().data();
}

} // namespace vemo_bench
