/*
 * Formats captured log records as text lines and writes them to a file in the order given.
 * WriteCapturedLog stamps every line with this process's id and stops at the first failed write.
 */
#include "sim/captured_log_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <ctime>
#include <memory>

#include <fmt/format.h>

#include "log/time_of_day.h"

namespace admtool {

std::string CapturedLogLine(const virtual_host::LogRecord &record, int pid)
{
    // The offset is added before gmtime_r, so the date does not depend on the host's time zone.
    const time_t seconds =
        static_cast<time_t>(record.wallNs / 1'000'000'000 + kReportOffsetSeconds);
    struct tm date {};
    gmtime_r(&seconds, &date);
    const char level = record.level == 6 ? 'E' : record.level == 4 ? 'I' : '?';
    // The process id fills both the PID and TID columns. The mask keeps the domain within six hex
    // digits.
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03} {} {} {} D{:06X}/{}: {}\n", date.tm_year + 1900,
                       date.tm_mon + 1, date.tm_mday, date.tm_hour, date.tm_min, date.tm_sec,
                       record.wallNs / 1'000'000 % 1000, pid, pid, level, record.domain & 0xFFFFFFu, record.tag,
                       record.message);
}

Status WriteCapturedLog(const std::vector<virtual_host::LogRecord> &records, const std::string &path)
{
    // Closes the file on the early returns; the normal path releases it first, so it is closed
    // once and fclose's result can be checked.
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(path.c_str(), "w"), &std::fclose);
    if (!file) {
        return InputError("cannot create " + path + ": " + std::generic_category().message(errno));
    }
    const int pid = static_cast<int>(getpid());
    for (const auto &record : records) {
        const std::string line = CapturedLogLine(record, pid);
        if (std::fwrite(line.data(), 1, line.size(), file.get()) != line.size()) {
            return InputError("cannot write " + path + ": " + std::generic_category().message(errno));
        }
    }
    // The last buffered lines reach the file only here.
    if (std::fclose(file.release()) != 0) {
        return InputError("cannot write " + path + ": " + std::generic_category().message(errno));
    }
    return Done{};
}

} // namespace admtool
