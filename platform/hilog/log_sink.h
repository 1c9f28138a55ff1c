// Where lines go: appended to the file named by ADM_LOG_FILE (opened once, at
// the first line), or stderr when it is unset or cannot be opened.
#ifndef VEMO_PLATFORM_LOG_SINK_H
#define VEMO_PLATFORM_LOG_SINK_H

#include <string>

namespace vemo_platform {

// Writes the whole line with one write(2) where the system allows, and never
// lets lines of different threads interleave.
void WriteLogLine(const std::string &line);

} // namespace vemo_platform

#endif
