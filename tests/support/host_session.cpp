#include "host_session.h"

#include "pool/adm_pool.h"
#include "debug_parameter.h"
#include "vemoadm/vemo_adm.h"

namespace vemo_test {

bool SwitchOffRemoving(const std::vector<int32_t> &ioHandles)
{
    {
        DebugParameter on("1");
        EnableADM();
    }
    for (const int32_t ioHandle : ioHandles) {
        DisableADMByHandle(ioHandle);
    }
    const auto pool = AdmAudioDelayMeasurement::GetADMPoolInstance();
    if (pool == nullptr || pool->Count() != 0) {
        return false;
    }
    // An empty pool already switched off at the last removal, or switches off now.
    DisableADMByHandle(0);
    return true;
}

} // namespace vemo_test
