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
#include <utility>

namespace vemo_platform {

constexpr size_t kPropertyFileMaxBytes = size_t{1} << 20;
// Longest line read, without its line feed; a longer one is skipped.
constexpr size_t kPropertyLineMaxBytes = 1024;

using PropertyValues = std::map<std::string, std::string>;

PropertyValues ReadPropertyFile(const char *path);

// Sets `key` to `value`. Not through operator[], whose use of
// std::piecewise_construct an unoptimised build exports as a unique symbol,
// which keeps the library from ever being unloaded.
inline void SetPropertyValue(PropertyValues &values, const std::string &key, std::string value)
{
    const auto found = values.find(key);
    if (found != values.end()) {
        found->second = std::move(value);
    } else {
        values.emplace(key, std::move(value));
    }
}

} // namespace vemo_platform

#endif
