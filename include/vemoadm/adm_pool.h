// The process's pool of detectors, as a C++ caller holds it: a shared pointer
// taken from GetADMPoolInstance() and released. The pool's own methods are
// internal to the library; the type is declared here, not defined.
#ifndef VEMO_ADM_POOL_H
#define VEMO_ADM_POOL_H

#include <memory>

#include "vemo_adm.h"

namespace AdmAudioDelayMeasurement {

class AudioDelayMeasurement;
template <typename T>
class ADMPool;

// The process's pool, created at the first call. Empty once the library's
// own reference has been released (at unload or exit), so that late callers
// find nothing to touch. Never throws. Release the pointer before the
// library is unloaded: its control block lives in the library's code.
VEMO_ADM_EXPORT std::shared_ptr<ADMPool<AudioDelayMeasurement>> GetADMPoolInstance();

} // namespace AdmAudioDelayMeasurement

#endif // VEMO_ADM_POOL_H
