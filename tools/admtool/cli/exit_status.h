// admtool's exit statuses, the field's convention, for every subcommand.
#ifndef ADMTOOL_CLI_EXIT_STATUS_H
#define ADMTOOL_CLI_EXIT_STATUS_H

namespace admtool {

constexpr int kExitSuccess = 0;
constexpr int kExitFailed = 1;    // a check failed, an input cannot be read or the run could not be done
constexpr int kExitBadUsage = 2;  // options or arguments are wrong

constexpr const char *kExitStatusHelp =
    "Exit status: 0 success, 1 a failed check or an input that cannot be read, 2 bad usage.";

} // namespace admtool

#endif
