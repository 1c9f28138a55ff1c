// Runs a program with an argument vector, its output to /dev/null, and
// says how long it took on the wall clock.
#ifndef ADMTOOL_BENCH_PROGRAM_RUN_H
#define ADMTOOL_BENCH_PROGRAM_RUN_H

#include <string>
#include <vector>

namespace admtool_bench {

// Seconds from start to exit; throws when the program cannot start or fails.
double RunSeconds(const std::vector<std::string> &argv);

} // namespace admtool_bench

#endif
