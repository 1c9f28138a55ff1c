// How the library names a stage and dates a detection in its log lines:
// what every reader of those lines (the tools, the tests) must agree with.
#ifndef VEMO_ADM_REPORT_CONVENTIONS_H
#define VEMO_ADM_REPORT_CONVENTIONS_H

#include <cstdint>
#include <string>
#include <string_view>

#include "vemoadm/vemo_adm.h"

namespace AdmAudioDelayMeasurement {

// Times of day are reported in this fixed zone, UTC+8, whatever the
// device's own; there is no zone lookup.
constexpr uint32_t kReportUtcOffsetHours = ADM_REPORT_UTC_OFFSET_HOURS;
constexpr int64_t kReportUtcOffsetSeconds = int64_t{kReportUtcOffsetHours} * 3600;

// A stage's tag, "handle=<decimal io handle>:<stage>". PairTag in
// vemoadm/adm_pool.h, an installed header, spells it too; a test keeps the two alike.
constexpr std::string_view kTagHandlePrefix = "handle=";
constexpr char kTagStageSeparator = ':';

inline std::string TagText(int32_t ioHandle, std::string_view stage)
{
    std::string tag(kTagHandlePrefix);
    tag += std::to_string(ioHandle);
    tag += kTagStageSeparator;
    tag += stage;
    return tag;
}

} // namespace AdmAudioDelayMeasurement

#endif // VEMO_ADM_REPORT_CONVENTIONS_H
