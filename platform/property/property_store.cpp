#include "property_store.h"

#include <pthread.h>

#include <cstdlib>
#include <map>

#include "mutex_lock.h"
#include "property_file.h"

namespace vemo_platform {

namespace {

using Values = PropertyValues;

// Constant-initialised and trivially destructible: valid from the first
// call to the last, whatever the order of static construction and teardown.
struct Store {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    Values *values = nullptr;  // guarded by mutex; null before seeding and after teardown
    bool seeded = false;       // guarded by mutex
};

Store g_store;

// The map, seeded at the first call; null once torn down.
Values *SeededValues()
{
    if (!g_store.seeded) {
        g_store.seeded = true;
        // NOLINTNEXTLINE(concurrency-mt-unsafe): read once, and nothing in the process sets the environment
        const char *path = std::getenv("ADM_PROPERTY_FILE");
        g_store.values = new Values(path != nullptr && path[0] != '\0' ? ReadPropertyFile(path) : Values());
    }
    return g_store.values;
}

// A child forked while another thread held the store would wait for that
// thread for ever: the parent holds it across fork, and the child starts
// with a fresh lock.
void HoldForFork() { (void)pthread_mutex_lock(&g_store.mutex); }
void ReleaseAfterFork() { (void)pthread_mutex_unlock(&g_store.mutex); }
void RenewInChild()
{
    (void)pthread_mutex_unlock(&g_store.mutex);
    (void)pthread_mutex_init(&g_store.mutex, nullptr);
}

[[gnu::constructor]] void HandleForks() { (void)pthread_atfork(HoldForFork, ReleaseAfterFork, RenewInChild); }

// Frees the map at unload or exit, after the C++ static destructors and
// atexit handlers (which may still read parameters).
[[gnu::destructor]] void FreeStore()
{
    const MutexLock lock(g_store.mutex);
    delete g_store.values;
    g_store.values = nullptr;
    g_store.seeded = true;  // not seeded again by a late call
}

} // namespace

bool GetProperty(const std::string &key, std::string &value)
{
    const MutexLock lock(g_store.mutex);
    const Values *values = SeededValues();
    if (values == nullptr) {
        return false;
    }
    const auto it = values->find(key);
    if (it == values->end()) {
        return false;
    }
    value = it->second;
    return true;
}

void SetProperty(const std::string &key, const char *value)
{
    const MutexLock lock(g_store.mutex);
    Values *values = SeededValues();
    if (values == nullptr) {
        return;
    }
    if (value == nullptr) {
        values->erase(key);
    } else {
        SetPropertyValue(*values, key, value);
    }
}

} // namespace vemo_platform
