// Inside the library: whether its own pool reference is gone.
#ifndef VEMO_ADM_POOL_INSTANCE_H
#define VEMO_ADM_POOL_INSTANCE_H

namespace AdmAudioDelayMeasurement {

// True from the moment the library starts releasing its pool (unload or
// exit) on; from then on GetADMPoolInstance() answers null.
bool PoolReleased();

} // namespace AdmAudioDelayMeasurement

#endif // VEMO_ADM_POOL_INSTANCE_H
