// The library's three entry points, defined by the test executable in place
// of libVemoADM's: each call is recorded, so a test sees exactly what the
// shared plugin code calls, in order.
#ifndef VEMO_TESTS_PLUGIN_COMMON_RECORDED_CALLS_H
#define VEMO_TESTS_PLUGIN_COMMON_RECORDED_CALLS_H

#include <cstdint>
#include <string>
#include <vector>

namespace vemo_test {

// "enable", "disable 5", or "detect 5:app +OFFSET SIZE" (OFFSET: bytes from
// the data pointer of the first detect call since the last Take).
std::vector<std::string> TakeCalls();

} // namespace vemo_test

#endif
