#include "property_store.h"

#include <cstdlib>

#include "property_file.h"

namespace vemo_platform {

PropertyStore &PropertyStore::Instance()
{
    // Never destroyed: the library may still read parameters from a host
    // thread while the process runs its exit handlers.
    static PropertyStore *const store = new PropertyStore();
    return *store;
}

PropertyStore::PropertyStore()
{
    // NOLINTNEXTLINE(concurrency-mt-unsafe): read once, and nothing in the process sets the environment
    const char *path = std::getenv("ADM_PROPERTY_FILE");
    if (path != nullptr && path[0] != '\0') {
        values_ = ReadPropertyFile(path);
    }
}

bool PropertyStore::Get(const std::string &key, std::string &value) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = values_.find(key);
    if (it == values_.end()) {
        return false;
    }
    value = it->second;
    return true;
}

void PropertyStore::Set(const std::string &key, const char *value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (value == nullptr) {
        values_.erase(key);
    } else {
        values_[key] = value;
    }
}

} // namespace vemo_platform
