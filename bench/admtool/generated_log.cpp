/*
 * Generates synthetic detection logs under /tmp. The two accessors build a log on first use, keep
 * its path in a function-local static and return a reference to it, so later calls write nothing.
 * The holder's destructor deletes the file when statics are destroyed at exit. The process id in
 * each name keeps simultaneous runs apart.
 */
#include "generated_log.h"

#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <utility>
#include <stdexcept>

#include <fmt/format.h>

#include "log/time_of_day.h"

namespace admtool_bench {
namespace {

struct Stage {
    int handle;
    const char *name;
    int delay_ms;
};

// Delays restart at 0 for the second handle, so timestamps step back within a burst, from 35 ms to
// 0.
constexpr Stage kStages[] = {{13, "render", 0},   {13, "effect", 5},    {13, "mixer", 20}, {13, "hal", 35},
                             {21, "render", 0},   {21, "resample", 10}, {21, "mixer", 12}, {21, "hal", 30}};

class RemovedAtExit {
public:
    explicit RemovedAtExit(std::string path) : path_(std::move(path)) {}
    ~RemovedAtExit() { (void)std::remove(path_.c_str()); }
    // A copy's destructor would delete the file while the other object still hands out its path.
    RemovedAtExit(const RemovedAtExit &) = delete;
    RemovedAtExit &operator=(const RemovedAtExit &) = delete;
    const std::string &Path() const { return path_; }

private:
    std::string path_;
};

} // namespace

void WriteDetectionLog(const std::string &path, size_t lines)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
    constexpr long long kStartMs = 36'000'491;
    for (size_t i = 0; i < lines; ++i) {
        const size_t burst = i / std::size(kStages);
        const Stage &stage = kStages[i % std::size(kStages)];
        const long long at_ms = kStartMs + static_cast<long long>(burst) * 1000 + stage.delay_ms;
        // The offset within the buffer varies as a real log's does.
        const double offset_ms = static_cast<double>((burst * 37 + i % 8 * 11) % 1000) / 100.0;
        const std::string time = admtool::FormatTimeOfDay(static_cast<double>(at_ms));
        fmt::print(file.get(),
                   "2026-01-01 {} 4242 4242 I D002562/VemoADM: CheckAudioData: find latency measurement signal in "
                   "handle={}:{}, Time={}+{:.2f}\n",
                   time, stage.handle, stage.name, time, offset_ms);
    }
}

const std::string &MillionLineLog()
{
    // If writing throws, the static stays uninitialised and the next call tries again.
    static const RemovedAtExit log([] {
        std::string path = fmt::format("/tmp/admtool_bench_{}.log", getpid());
        WriteDetectionLog(path, 1'000'000);
        return path;
    }());
    return log.Path();
}

const std::string &NewHandlePerBurstLog(size_t handles)
{
    static std::map<size_t, std::unique_ptr<RemovedAtExit>> logs;
    auto &log = logs[handles];
    if (!log) {
        log = std::make_unique<RemovedAtExit>(fmt::format("/tmp/admtool_bench_{}_handles_{}.log", getpid(), handles));
        // Closed at the end of this block, so buffered lines are flushed before the path is
        // returned.
        const std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(log->Path().c_str(), "wb"), &std::fclose);
        if (!file) {
            throw std::runtime_error("cannot write " + log->Path());
        }
        for (size_t handle = 0; handle < handles; ++handle) {
            for (const auto &[stage, delay_ms] : {std::pair{"render", 0}, std::pair{"hal", 5}}) {
                // Handle 3 gives render at 36,000,030 and hal at 36,000,035.
                const double at_ms = 36'000'000.0 + 10.0 * static_cast<double>(handle) + delay_ms;
                fmt::print(file.get(), "CheckAudioData: find latency measurement signal in handle={}:{}, Time={}+1.00\n",
                           handle, stage, admtool::FormatTimeOfDay(at_ms));
            }
        }
    }
    return log->Path();
}

} // namespace admtool_bench
