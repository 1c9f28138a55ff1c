// Runs the built admtool and collects its standard output and exit status.
#ifndef ADMTOOL_TESTS_ADMTOOL_RUNNER_H
#define ADMTOOL_TESTS_ADMTOOL_RUNNER_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace admtool_test {

struct ToolRun {
    int exit_status = -1;
    std::string out;
    std::string err;
};

// Runs with the arguments, for two minutes at most, with standard input
// from `input_path` and standard output into `output_path` (then `out` is
// empty) when they are given.
ToolRun RunAdmtool(const std::vector<std::string> &args, const std::string &input_path = "",
                   const std::string &output_path = "");
// Runs with the arguments and parses standard output as JSON; a failure to parse fails the test.
nlohmann::json RunAdmtoolJson(const std::vector<std::string> &args, int &exit_status);

std::string FixturePath(const std::string &name);
// A file name in the test's temporary directory, distinct per process.
std::string TempPath(const std::string &name);

} // namespace admtool_test

#endif
