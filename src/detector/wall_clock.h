// The reading that dates a buffer: CLOCK_REALTIME, each field cut to 32 bits.
#ifndef VEMO_ADM_WALL_CLOCK_H
#define VEMO_ADM_WALL_CLOCK_H

#include <time.h>

#include <cstdint>

#include "vemoadm/audio_delay_measurement.h"

namespace AdmAudioDelayMeasurement {

// The result is not examined: a read that writes nothing dates the buffer at second 0.
inline log_time ReadWallClock()
{
    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    return log_time{static_cast<uint32_t>(now.tv_sec), static_cast<uint32_t>(now.tv_nsec)};
}

} // namespace AdmAudioDelayMeasurement

#endif // VEMO_ADM_WALL_CLOCK_H
