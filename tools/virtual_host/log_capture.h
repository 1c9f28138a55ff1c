// Collects the logging stand-in's records while in scope, instead of lines:
// for the tests and for admtool's simulated host.
#ifndef VEMO_VIRTUAL_HOST_LOG_CAPTURE_H
#define VEMO_VIRTUAL_HOST_LOG_CAPTURE_H

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace virtual_host {

struct LogRecord {
    int type;
    int level;
    unsigned int domain;
    std::string tag;
    unsigned int moduleId;
    unsigned int fmtOffset;
    std::string message;
    int64_t wallNs;  // CLOCK_REALTIME when it was logged: the virtual clock's while one is installed
};

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    std::vector<LogRecord> Records() const;
    std::vector<std::string> Messages() const;
    void Clear();
    std::vector<LogRecord> Take();  // the records so far, oldest first; clears them
    size_t Count() const;

private:
    static void OnRecord(const void *record, void *self);
    mutable std::mutex mutex_;
    std::vector<LogRecord> records_;
};

} // namespace virtual_host

#endif
