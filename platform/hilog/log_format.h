// Formats a statement's message the way the logging service shows it:
// "%{public}" and "%{private}" before a conversion mark its privacy, and a
// private argument is consumed but shown as "<private>". A conversion it does
// not know (or "%n") is copied literally and consumes no argument.
#ifndef VEMO_PLATFORM_LOG_FORMAT_H
#define VEMO_PLATFORM_LOG_FORMAT_H

#include <cstdarg>
#include <cstddef>

namespace vemo_platform {

// Longest message kept, NUL included; longer text is cut.
constexpr size_t kLogMessageBytes = 4096;

// Writes the message into `out` (kLogMessageBytes) and returns its length.
// `args` is advanced past the arguments consumed. Allocates nothing.
size_t FormatLogMessage(char *out, const char *fmt, va_list *args);

} // namespace vemo_platform

#endif
