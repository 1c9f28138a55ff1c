/*
 * Turns each library call into one line of text on a shared list, which TakeCalls hands over and
 * empties. TakeCalls also forgets the base pointer for detect offsets, so a test calls it once
 * before it starts, to drop older calls and measure from its own buffer.
 */
#include "recorded_calls.h"

#include <mutex>
#include <utility>

#include "vemoadm/vemo_adm.h"

namespace vemo_test {
namespace {

std::mutex calls_lock;
std::vector<std::string> calls;
const uint8_t *first_data = nullptr;

void Record(std::string call)
{
    const std::lock_guard<std::mutex> lock(calls_lock);
    calls.push_back(std::move(call));
}

} // namespace

std::vector<std::string> TakeCalls()
{
    const std::lock_guard<std::mutex> lock(calls_lock);
    first_data = nullptr;
    return std::exchange(calls, {});
}

} // namespace vemo_test

extern "C" void EnableADM(void) { vemo_test::Record("enable"); }

extern "C" void DisableADMByHandle(int32_t ioHandle) { vemo_test::Record("disable " + std::to_string(ioHandle)); }

extern "C" void ADMDetect(int32_t ioHandle, const char *stage, const ADMAudioConfig *, const void *data, uint64_t size)
{
    const auto *bytes = static_cast<const uint8_t *>(data);
    {
        // This lock ends before Record is called: Record takes the same mutex, and holding it here
        // would deadlock.
        const std::lock_guard<std::mutex> lock(vemo_test::calls_lock);
        if (vemo_test::first_data == nullptr) {
            vemo_test::first_data = bytes;
        }
    }
    vemo_test::Record("detect " + std::to_string(ioHandle) + ":" + stage + " +" +
                      std::to_string(bytes - vemo_test::first_data) + " " + std::to_string(size));
}
