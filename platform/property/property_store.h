// The process's system parameters: an in-memory map seeded once, at first
// use, from the file named by ADM_PROPERTY_FILE. Thread-safe; parameters are
// read at set-up, never on the audio path, so a plain mutex serves.
//
// The map is freed when the library is unloaded or the process exits, so a
// load/unload cycle leaks nothing. A call that comes later still (a thread
// that outlives the exit handlers) reads every key as unset and sets nothing.
#ifndef VEMO_PLATFORM_PROPERTY_STORE_H
#define VEMO_PLATFORM_PROPERTY_STORE_H

#include <string>

namespace vemo_platform {

bool GetProperty(const std::string &key, std::string &value);
// A null value unsets the key.
void SetProperty(const std::string &key, const char *value);

} // namespace vemo_platform

#endif
