// Ends what a test did through the C interface.
#ifndef VEMO_TESTS_HOST_SESSION_H
#define VEMO_TESTS_HOST_SESSION_H

#include <cstdint>
#include <vector>

namespace vemo_test {

// Switches measurement on and removes the detectors of `ioHandles`, the last
// removal switching it off again. Leaves the debug parameter unset. True when
// the pool is then empty.
bool SwitchOffRemoving(const std::vector<int32_t> &ioHandles);

} // namespace vemo_test

#endif
