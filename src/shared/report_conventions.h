// How the library names a stage and writes its detection line. The log
// catalogue's formats are made of these texts, and everything built beside
// the library that reads its lines (admtool, the tests, the fuzz targets)
// reads them by these same texts. Logs already collected are read by them
// too, so they never change.
#ifndef VEMO_ADM_REPORT_CONVENTIONS_H
#define VEMO_ADM_REPORT_CONVENTIONS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vemoadm/vemo_adm.h"

// The texts as literals, so that the catalogue's formats can be pasted
// together from them.
#define VEMO_ADM_TAG_HANDLE_PREFIX "handle="
#define VEMO_ADM_TAG_STAGE_SEPARATOR ":"
#define VEMO_ADM_DETECTION_PREFIX "CheckAudioData: "
#define VEMO_ADM_DETECTION_MARKER "find latency measurement signal in "
#define VEMO_ADM_DETECTION_TIME ", Time="
#define VEMO_ADM_DETECTION_OFFSET_SIGN "+"
#define VEMO_ADM_ENABLE_MESSAGE "enable AudioDelayMeasurement"

namespace AdmAudioDelayMeasurement {

// Times of day are reported in this fixed zone, UTC+8, whatever the
// device's own; there is no zone lookup.
constexpr uint32_t kReportUtcOffsetHours = ADM_REPORT_UTC_OFFSET_HOURS;

// A stage's tag: "handle=<decimal io handle>:<stage>".
constexpr std::string_view kTagHandlePrefix = VEMO_ADM_TAG_HANDLE_PREFIX;
constexpr char kTagStageSeparator = VEMO_ADM_TAG_STAGE_SEPARATOR[0];

inline std::string TagText(int32_t ioHandle, std::string_view stage)
{
    std::string tag(kTagHandlePrefix);
    tag += std::to_string(ioHandle);
    tag += kTagStageSeparator;
    tag += stage;
    return tag;
}

// The detection line:
// "CheckAudioData: find latency measurement signal in <tag>, Time=<HH:MM:SS.mmm>+<offset ms>",
// the offset with two decimals.
constexpr std::string_view kDetectionPrefix = VEMO_ADM_DETECTION_PREFIX;
constexpr std::string_view kDetectionMarker = VEMO_ADM_DETECTION_MARKER;
constexpr std::string_view kDetectionTime = VEMO_ADM_DETECTION_TIME;
constexpr char kDetectionOffsetSign = VEMO_ADM_DETECTION_OFFSET_SIGN[0];
// Characters of the time of day before the offset's sign: "HH:MM:SS.mmm".
constexpr size_t kTimeOfDayChars = 12;

// The line up to its time, for a detector of this tag.
inline std::string DetectionLineHead(std::string_view tag)
{
    std::string head(kDetectionPrefix);
    head += kDetectionMarker;
    head += tag;
    head += kDetectionTime;
    return head;
}

// What the library logs when measurement is switched on, the whole message.
constexpr std::string_view kEnableMessage = VEMO_ADM_ENABLE_MESSAGE;

} // namespace AdmAudioDelayMeasurement

#endif // VEMO_ADM_REPORT_CONVENTIONS_H
