// A program run whole, timed on the wall clock: what the admtool
// benchmarks compare, each against another program or run in the same
// iteration.
#ifndef ADMTOOL_BENCH_TIMED_PROGRAM_H
#define ADMTOOL_BENCH_TIMED_PROGRAM_H

#include <string>
#include <vector>

namespace admtool_bench {

// Seconds from start to exit, `input` on its standard input and its output
// dropped; throws when it cannot start (`package` has it) or fails.
double RunSeconds(const std::vector<std::string> &argv, const std::string &input, const std::string &package);

} // namespace admtool_bench

#endif
