#include "print_failure.h"

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdio>

namespace {
std::atomic<int> g_failures{0};
} // namespace

// Interposes the platform's bounded print for the library. It cannot forward
// its arguments to the variadic original, so it prints with the same bounds.
extern "C" int snprintf_s(char *dest, size_t destMax, size_t count, const char *fmt, ...)
{
    if (dest == nullptr || destMax == 0 || fmt == nullptr) {
        return -1;
    }
    dest[0] = '\0';
    if (g_failures.load() > 0) {
        g_failures.fetch_sub(1);
        return -1;
    }
    va_list args;
    va_start(args, fmt);
    const int length = std::vsnprintf(dest, destMax, fmt, args);
    va_end(args);
    if (length < 0 || static_cast<size_t>(length) >= destMax || static_cast<size_t>(length) > count) {
        dest[0] = '\0';
        return -1;
    }
    return length;
}

namespace vemo_test {

void FailNextPrints(int count) { g_failures.store(count); }

} // namespace vemo_test
