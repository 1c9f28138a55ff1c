// Writes captured records as log lines in the host stand-in's layout,
// "YYYY-MM-DD HH:MM:SS.mmm PID TID L DOMAIN/TAG: message", dated in the
// library's UTC+8 so that a line's prefix and its message agree.
#ifndef ADMTOOL_SIM_CAPTURED_LOG_WRITER_H
#define ADMTOOL_SIM_CAPTURED_LOG_WRITER_H

#include <string>
#include <vector>

#include "log_capture.h"
#include "result.h"

namespace admtool {

std::string CapturedLogLine(const virtual_host::LogRecord &record, int pid);
Status WriteCapturedLog(const std::vector<virtual_host::LogRecord> &records, const std::string &path);

} // namespace admtool

#endif
