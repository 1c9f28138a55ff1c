// The library's detection line as admtool reads it:
// "CheckAudioData: find latency measurement signal in handle=N:STAGE, Time=HH:MM:SS.mmm+X.XX",
// by the texts the library's own catalogue is made of.
#ifndef ADMTOOL_LOG_DETECTION_FORMAT_H
#define ADMTOOL_LOG_DETECTION_FORMAT_H

#include "report_conventions.h"

namespace admtool {

using AdmAudioDelayMeasurement::kDetectionMarker;
using AdmAudioDelayMeasurement::kDetectionOffsetSign;
using AdmAudioDelayMeasurement::kDetectionPrefix;
using AdmAudioDelayMeasurement::kDetectionTime;
// A log with it and no detection measured nothing while measurement was on.
using AdmAudioDelayMeasurement::kEnableMessage;
using AdmAudioDelayMeasurement::kTagHandlePrefix;
using AdmAudioDelayMeasurement::kTagStageSeparator;
using AdmAudioDelayMeasurement::kTimeOfDayChars;

} // namespace admtool

#endif
