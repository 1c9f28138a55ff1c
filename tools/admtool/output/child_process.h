// Runs a drawing program (gnuplot, Graphviz's dot) with an argument vector,
// never through a shell, and hands it its script on standard input; the
// picture comes back on its standard output, so no path is ever in a script.
// The wait is bounded, and a signal to end meanwhile (TerminationWatch) ends it.
#ifndef ADMTOOL_OUTPUT_CHILD_PROCESS_H
#define ADMTOOL_OUTPUT_CHILD_PROCESS_H

#include <chrono>
#include <string>
#include <vector>

#include "result.h"

namespace admtool {

// How long a program may run: a bounded picture takes a second or so.
constexpr std::chrono::milliseconds kProgramTimeout{60'000};

// `argv[0]` is looked up on PATH; `package` names the Debian package that
// has it, for the error when it is missing. The program's standard output
// goes to `output_fd`, or is dropped for -1, and its messages are dropped:
// admtool's standard output holds the results. A program that takes longer
// than `timeout`, or runs when a signal to end comes to the watch that
// lives, is stopped with all it started (its process group) and the run is
// a failure.
Status RunProgram(const std::vector<std::string> &argv, const std::string &input, const std::string &package,
                  int output_fd = -1, std::chrono::milliseconds timeout = kProgramTimeout);

} // namespace admtool

#endif
