// How a subcommand fails: it throws a CommandError, and main alone catches
// it, prints its message on stderr after the subcommand's name and exits
// with its status. The pieces below the commands report errors as values
// (an empty result and a text); a command turns those into this.
#ifndef ADMTOOL_CLI_COMMAND_ERROR_H
#define ADMTOOL_CLI_COMMAND_ERROR_H

#include <stdexcept>
#include <string>

#include "cli/exit_status.h"

namespace admtool {

class CommandError : public std::runtime_error {
public:
    CommandError(int exit_status, const std::string &message) : std::runtime_error(message), exit_status_(exit_status)
    {
    }
    int ExitStatus() const { return exit_status_; }

private:
    int exit_status_;
};

// An input that cannot be read, or a run that cannot be done: status 1.
inline CommandError Failure(const std::string &message) { return CommandError(kExitFailed, message); }
// Options or arguments that do not fit together: status 2.
inline CommandError BadUsage(const std::string &message) { return CommandError(kExitBadUsage, message); }

} // namespace admtool

#endif
