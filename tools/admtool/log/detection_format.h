// The library's detection line as its readers see it:
// "CheckAudioData: find latency measurement signal in handle=N:STAGE, Time=HH:MM:SS.mmm+X.XX".
// Logs already collected are read by these texts, so they never change.
#ifndef ADMTOOL_LOG_DETECTION_FORMAT_H
#define ADMTOOL_LOG_DETECTION_FORMAT_H

#include <string_view>

namespace admtool {

constexpr std::string_view kDetectionPrefix = "CheckAudioData: ";
constexpr std::string_view kDetectionMarker = "find latency measurement signal in ";
constexpr std::string_view kDetectionTime = ", Time=";

// What the library logs when its host switches measurement on, the whole
// message: a log with it and no detection measured nothing while it was on.
constexpr std::string_view kEnableMessage = "enable AudioDelayMeasurement";

// A stage's tag: "handle=<decimal io handle>:<stage>", read back; the
// library's own PairTag spells it.
constexpr std::string_view kTagHandlePrefix = "handle=";
constexpr char kTagStageSeparator = ':';

} // namespace admtool

#endif
