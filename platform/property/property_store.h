// The process's system parameters: an in-memory map seeded once, at first
// use, from the file named by ADM_PROPERTY_FILE. Thread-safe; parameters are
// read at set-up, never on the audio path, so a plain mutex serves.
#ifndef VEMO_PLATFORM_PROPERTY_STORE_H
#define VEMO_PLATFORM_PROPERTY_STORE_H

#include <map>
#include <mutex>
#include <string>

namespace vemo_platform {

class PropertyStore {
public:
    static PropertyStore &Instance();

    bool Get(const std::string &key, std::string &value) const;
    // A null value unsets the key.
    void Set(const std::string &key, const char *value);

private:
    PropertyStore();
    mutable std::mutex mutex_;
    std::map<std::string, std::string> values_;  // guarded by mutex_
};

} // namespace vemo_platform

#endif
