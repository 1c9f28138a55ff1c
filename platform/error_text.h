// The text of an errno value without allocating, whichever strerror_r the
// C library declares (the GNU one returns the text, the POSIX one fills the
// buffer and returns 0).
#ifndef VEMO_PLATFORM_ERROR_TEXT_H
#define VEMO_PLATFORM_ERROR_TEXT_H

#include <cstddef>
#include <cstring>

namespace vemo_platform {

namespace error_text_detail {

inline const char *Chosen(const char *returned, const char *) { return returned; }
inline const char *Chosen(int returned, const char *buffer) { return returned == 0 ? buffer : "unknown error"; }

} // namespace error_text_detail

template <size_t N> const char *ErrorText(int error, char (&buffer)[N])
{
    buffer[0] = '\0';
    return error_text_detail::Chosen(strerror_r(error, buffer, N), buffer);
}

} // namespace vemo_platform

#endif
