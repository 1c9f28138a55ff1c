// Reads a seed file of "key=value" lines, blanks around key and value
// trimmed, '#' comment lines and blank lines skipped, a repeated key taking
// its last value. Problems (an unreadable file, a
// malformed line) are reported on stderr; the readable rest still counts.
#ifndef VEMO_PLATFORM_PROPERTY_FILE_H
#define VEMO_PLATFORM_PROPERTY_FILE_H

#include <map>
#include <string>

namespace vemo_platform {

std::map<std::string, std::string> ReadPropertyFile(const char *path);

} // namespace vemo_platform

#endif
