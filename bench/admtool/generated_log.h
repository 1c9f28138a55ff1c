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

} // namespace admtool_bench

#endif
