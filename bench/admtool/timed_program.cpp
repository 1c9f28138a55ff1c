/*
 * Times one child process on a monotonic clock, reading the end time before checking the status; a
 * failed run throws its message and yields no time.
 */
#include "timed_program.h"

#include <chrono>
#include <stdexcept>

#include "output/child_process.h"

namespace admtool_bench {

double RunSeconds(const std::vector<std::string> &argv, const std::string &input, const std::string &package)
{
    const auto start = std::chrono::steady_clock::now();
    const admtool::Status run = admtool::RunProgram(argv, input, package);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (!run) {
        throw std::runtime_error(run.error().message);
    }
    return elapsed.count();
}

} // namespace admtool_bench
