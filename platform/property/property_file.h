// Reads a seed file of "key=value" lines, blanks around key and value
// trimmed, '#' comment lines and blank lines skipped, a repeated key taking
// its last value. Only a regular file of at most kPropertyFileMaxBytes is
// read, and opening it never waits (a FIFO without a writer is refused, not
// waited for). Problems (a file refused or unreadable, a malformed or
// over-long line) are reported on stderr; the readable rest still counts.
#ifndef VEMO_PLATFORM_PROPERTY_FILE_H
#define VEMO_PLATFORM_PROPERTY_FILE_H

#include <cstddef>
#include <map>
#include <string>

namespace vemo_platform {

constexpr size_t kPropertyFileMaxBytes = size_t{1} << 20;
// Longest line read, without its line feed; a longer one is skipped.
constexpr size_t kPropertyLineMaxBytes = 1024;

std::map<std::string, std::string> ReadPropertyFile(const char *path);

} // namespace vemo_platform

#endif
