// Collects what the library logs, through the logging stand-in's capture
// hook, instead of letting it reach the log sink.
#ifndef ADMTOOL_SIM_DETECTION_CAPTURE_H
#define ADMTOOL_SIM_DETECTION_CAPTURE_H

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace admtool {

struct CapturedRecord {
    int level = 0;
    unsigned int domain = 0;
    std::string tag;
    std::string message;
    int64_t wall_ns = 0;  // CLOCK_REALTIME when it was logged (virtual while the virtual clock runs)
};

class DetectionCapture {
public:
    DetectionCapture();   // installs the hook
    ~DetectionCapture();  // removes it
    DetectionCapture(const DetectionCapture &) = delete;
    DetectionCapture &operator=(const DetectionCapture &) = delete;

    std::vector<CapturedRecord> Take();  // the records so far, oldest first; clears them
    size_t Count() const;

private:
    static void OnRecord(const void *record, void *self);

    mutable std::mutex mutex_;
    std::vector<CapturedRecord> records_;
};

} // namespace admtool

#endif
