// The wall clock `simulate --clock virtual` and `scan` give the library.
//
// The executable defines clock_gettime itself and exports it from its
// dynamic symbol table (linked with --export-dynamic-symbol=clock_gettime),
// so the library's reference, bound at load time, reaches this definition
// before libc's. While the virtual clock is on, CLOCK_REALTIME reads return
// the time set here; every other read, and every read while it is off, goes
// on to libc's clock_gettime, found with dlsym(RTLD_NEXT).
#ifndef ADMTOOL_SIM_VIRTUAL_CLOCK_H
#define ADMTOOL_SIM_VIRTUAL_CLOCK_H

#include <cstdint>

namespace admtool {

void SetVirtualClockNs(int64_t ns_since_epoch);  // also switches it on
void StopVirtualClock();

} // namespace admtool

#endif
