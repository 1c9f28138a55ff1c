// admtool's exit statuses, the field's convention, for every subcommand:
// the status follows from how a run ends, in this one place.
#ifndef ADMTOOL_CLI_EXIT_STATUS_H
#define ADMTOOL_CLI_EXIT_STATUS_H

#include "result.h"

namespace admtool {

constexpr int kExitSuccess = 0;
constexpr int kExitFailed = 1;    // a check failed, an input cannot be read or the run could not be done
constexpr int kExitBadUsage = 2;  // options or arguments are wrong

constexpr const char *kExitStatusHelp =
    "Exit status: 0 success, 1 a failed check or an input that cannot be read, 2 bad usage.";

// How a run that went through ends: its checks passed, or one failed.
enum class Outcome { kPassed, kFailed };

inline int ExitStatusOf(Outcome outcome) { return outcome == Outcome::kPassed ? kExitSuccess : kExitFailed; }

inline int ExitStatusOf(ErrorKind kind) { return kind == ErrorKind::kUsage ? kExitBadUsage : kExitFailed; }

} // namespace admtool

#endif
