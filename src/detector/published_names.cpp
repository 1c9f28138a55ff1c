// The detector's methods under the names its interface was published with,
// which callers of the class and the exported symbols rely on: each is the
// same call as the well-named method it stands for.
#include "vemoadm/audio_delay_measurement.h"

namespace AdmAudioDelayMeasurement {

void AudioDelayMeasurement::SetAgentAudioConfig(const ADMAudioConfig &cfg) { StoreConfig(cfg); }

void AudioDelayMeasurement::SetAgentBufferInfo(uint64_t bytes, uint64_t sampleWidth)
{
    StoreBufferSize(bytes, sampleWidth);
}

void AudioDelayMeasurement::SetAgentCache() { SizeWorkingBuffer(); }

void AudioDelayMeasurement::SetAgentDetector() { SetUpDetection(); }

int32_t AudioDelayMeasurement::SetAgent(const ADMAudioConfig &cfg, uint64_t bytes) { return Configure(cfg, bytes); }

std::string AudioDelayMeasurement::GetCurrentTimeStamp(const log_time &time) const { return TimeOfDayText(time); }

void AudioDelayMeasurement::CheckMockedPcmData(const ADMAudioConfig &cfg, const void *data, uint64_t size)
{
    AnalyseBuffer(cfg, data, size);
}

} // namespace AdmAudioDelayMeasurement
