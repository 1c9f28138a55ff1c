// admtool's exit statuses, the field's convention.
#ifndef ADMTOOL_CLI_EXIT_STATUS_H
#define ADMTOOL_CLI_EXIT_STATUS_H

namespace admtool {

constexpr int kExitSuccess = 0;
constexpr int kExitFailed = 1;    // a check failed or the run could not be done
constexpr int kExitBadUsage = 2;  // options or arguments are wrong

constexpr const char *kExitStatusHelp = "Exit status: 0 success, 1 a failed check or run, 2 bad usage.";

} // namespace admtool

#endif
