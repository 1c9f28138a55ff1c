/*
 * C entry points over the locked property store: they turn away null pointers the store cannot
 * take and cut values to the caller's fixed-size buffer.
 */
#include "property.h"

#include <cstring>
#include <string>

#include "export.h"
#include "property_store.h"

namespace {

// Copies at most PROPERTY_VALUE_MAX - 1 characters and the NUL.
int CopyCut(char *value, const char *text)
{
    // A 100-character value gives 91, which leaves the last of the 92 bytes for the NUL.
    const size_t length = strnlen(text, PROPERTY_VALUE_MAX - 1);
    std::memcpy(value, text, length);
    value[length] = '\0';
    return static_cast<int>(length);
}

} // namespace

extern "C" PLATFORM_EXPORT int property_get(const char *key, char *value, const char *defaultValue)
{
    if (value == nullptr) {
        return -1;
    }
    // A copy of its own, so the text outlives the store's lock.
    std::string stored;
    if (key != nullptr && vemo_platform::GetProperty(key, stored)) {
        return CopyCut(value, stored.c_str());
    }
    return CopyCut(value, defaultValue != nullptr ? defaultValue : "");
}

extern "C" PLATFORM_EXPORT int property_set(const char *key, const char *value)
{
    if (key == nullptr) {
        return -1;
    }
    vemo_platform::SetProperty(key, value);
    return 0;
}
