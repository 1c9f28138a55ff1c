// What `admtool --version` prints: the project's version and the build ID
// of the libVemoADM it runs with, the ID the library's log lines carry.
#ifndef ADMTOOL_CLI_VERSION_H
#define ADMTOOL_CLI_VERSION_H

#include <string>

namespace admtool {

// The build ID of the loaded libVemoADM in hex; empty when none is found.
std::string LibraryBuildId();

std::string VersionText();

} // namespace admtool

#endif
