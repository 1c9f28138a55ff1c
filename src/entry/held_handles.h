// The io handles that the running probes of the process hold, with how many
// holds each has: one list for every host plugin loaded in the process.
#ifndef VEMO_ADM_HELD_HANDLES_H
#define VEMO_ADM_HELD_HANDLES_H

#include <cstdint>

namespace AdmAudioDelayMeasurement::held_handles {

// Counts one hold of the handle; false when it could not be stored.
bool Hold(int32_t ioHandle) noexcept;
// Drops one hold; true when that was the handle's last.
bool Release(int32_t ioHandle) noexcept;
// Whether any handle is held. An atomic read, for any thread and under any lock.
bool AnyHeld() noexcept;

} // namespace AdmAudioDelayMeasurement::held_handles

#endif // VEMO_ADM_HELD_HANDLES_H
