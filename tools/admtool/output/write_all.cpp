/*
 * Repeats write(2) from the first byte not yet taken until none remain.
 */
#include "output/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace admtool {

bool WriteAll(int fd, std::string_view text)
{
    size_t at = 0;
    while (at < text.size()) {
        const ssize_t n = write(fd, text.data() + at, text.size() - at);
        // EINTR means nothing was taken, so the same piece is retried.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        at += static_cast<size_t>(n);
    }
    return true;
}

} // namespace admtool
