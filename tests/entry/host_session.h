// What a host does around its calls, for the suites that drive the C API:
// the debug parameter, a clean switch-off, and reading the detection lines.
#ifndef VEMO_TESTS_HOST_SESSION_H
#define VEMO_TESTS_HOST_SESSION_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vemo_test {

constexpr const char *kDebugKey = "audio.latencymeas.debug";

// Sets the debug parameter (null: unset) for one scope and unsets it after.
class DebugParameter {
public:
    explicit DebugParameter(const char *text);
    ~DebugParameter();
    DebugParameter(const DebugParameter &) = delete;
    DebugParameter &operator=(const DebugParameter &) = delete;
    void Set(const char *text);
};

// Switches measurement on and removes the detectors of `ioHandles`, the last
// removal switching it off again. Leaves the debug parameter unset. True when
// the pool is then empty.
bool SwitchOffRemoving(const std::vector<int32_t> &ioHandles);

// "CheckAudioData: find latency measurement signal in <tag>, Time=<time>"
struct DetectionLine {
    std::string tag;
    std::string time;  // "HH:MM:SS.mmm+<offset ms>"
};
std::optional<DetectionLine> ParseDetectionLine(const std::string &message);
std::vector<DetectionLine> DetectionLines(const std::vector<std::string> &messages);

// The time of a detection line in milliseconds of the day: time of day plus
// the offset. Empty when the text has another form.
std::optional<double> DetectionTimeMs(const std::string &time);

} // namespace vemo_test

#endif
