// The library's only way to write a message: every statement goes to the
// platform logging service with the catalogue's format and offset.
#ifndef VEMO_ADM_LOG_H
#define VEMO_ADM_LOG_H

#include <cstdint>

#include "hilog.h"

namespace AdmAudioDelayMeasurement {

// The catalogue, in the order its formats are stored.
enum class AdmMessage : uint8_t {
    InvalidTimestamp,   // error "%s:Invalid Timestamp"
    Detection,          // info  "CheckAudioData: find latency measurement signal in %{public}s, Time=%{public}s"
    InvalidParameters,  // error "%s: invalid parameters, abort analyze"
    SetAgentFail,       // error "%s: SetAgent fail, abort analyze"
    Enable,             // info  "enable AudioDelayMeasurement"
    InvalidInput,       // error "%s:invalid input param: stage or cfg or data"
    Disable,            // info  "disable AudioDelayMeasurement"
    DisableHandle,      // info  "disable AudioDelayMeasurement in io_handle=%d;count=%d"
};

// Messages the library adds, in a catalogue and section of their own
// ("_hilog_diag", offsets from 0), so that the device's catalogue stays as
// its service knows it.
enum class AdmDiagMessage : uint8_t {
    // error "%s: calls inside for more than %d ms; io_handle=%d;count=%d left unfreed"
    ReadersStayed,
    // error "%s: %{public}s contained, the call returned early; failure %u of the process (logged at 1, 2, 4, ...)"
    Contained,
    // error "%s: sample conversion failed, abort analyze; failure %u of the process (logged at 1, 2, 4, ...)"
    ConversionFailed,
};

namespace adm_log {

constexpr int kLogType = 3;
constexpr unsigned int kDomain = 0xD002562;
constexpr const char *kTag = "VemoADM";

int Level(AdmMessage id);
uint32_t Offset(AdmMessage id);
const char *Format(AdmMessage id);  // points into the catalogue section
int Level(AdmDiagMessage id);
uint32_t Offset(AdmDiagMessage id);
const char *Format(AdmDiagMessage id);  // points into its own section
uint32_t ModuleId();                // first word of this library's build ID, 0 without one

} // namespace adm_log

// The arguments must match the message's format (an AdmMessage or an
// AdmDiagMessage); they are never formats themselves.
template <typename Message, typename... Args>
void AdmLog(Message id, Args... args)
{
    HiLogPrintDictNew(adm_log::kLogType, adm_log::Level(id), adm_log::kDomain, adm_log::kTag, adm_log::ModuleId(),
                      adm_log::Offset(id), adm_log::Format(id), args...);
}

} // namespace AdmAudioDelayMeasurement

#endif // VEMO_ADM_LOG_H
