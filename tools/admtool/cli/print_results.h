// Results go to standard output; a short write (a full disk, a closed pipe)
// is a failed run, not a success with half the results.
#ifndef ADMTOOL_CLI_PRINT_RESULTS_H
#define ADMTOOL_CLI_PRINT_RESULTS_H

#include <cstdio>
#include <string>

#include "result.h"

namespace admtool {

inline Status PrintResults(const std::string &text)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        return InputError("cannot write the results to standard output");
    }
    return Done{};
}

} // namespace admtool

#endif
