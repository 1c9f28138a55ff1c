/*
 * Builds the click signal and counts matching messages for the probes' tests.
 */
#include "probe_test.h"

#include <algorithm>

namespace vemo_test {

std::vector<float> ClickSignal(int channels, size_t frames, size_t clickFrame)
{
    std::vector<float> signal(frames * static_cast<size_t>(channels), 0.0f);
    // Stereo with clickFrame 10 gives index 10 * 2 + 1 = 21; clickFrame must be below frames.
    signal[clickFrame * static_cast<size_t>(channels) + static_cast<size_t>(channels - 1)] = 0.5f;
    return signal;
}

size_t CountContaining(const std::vector<std::string> &messages, const std::string &part)
{
    return static_cast<size_t>(std::count_if(messages.begin(), messages.end(), [&](const std::string &message) {
        return message.find(part) != std::string::npos;
    }));
}

} // namespace vemo_test
