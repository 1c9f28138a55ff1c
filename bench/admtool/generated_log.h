// A device log of detection lines as the host stand-in writes them: two
// streams of four stages, one burst a second, over as many days as it takes.
#ifndef ADMTOOL_BENCH_GENERATED_LOG_H
#define ADMTOOL_BENCH_GENERATED_LOG_H

#include <cstddef>
#include <string>

namespace admtool_bench {

// Writes `lines` lines to `path`.
void WriteDetectionLog(const std::string &path, size_t lines);

// One such log of 1M lines for the whole run, removed at exit.
const std::string &MillionLineLog();

// A log in which every burst comes on an io handle of its own (a host that
// opens a new stream for each sound), render then hal 5 ms later, 10 ms
// apart, for `handles` handles; one per count for the whole run, removed at exit.
const std::string &NewHandlePerBurstLog(size_t handles);

} // namespace admtool_bench

#endif
