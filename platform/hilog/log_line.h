// The text line a statement becomes in the log sink:
//   YYYY-MM-DD HH:MM:SS.mmm PID TID L DXXXXXX/TAG: message\n
// local wall-clock time, level letter (D I W E F for 3..7, otherwise '?'),
// 'D' and the low 24 bits of the domain as six upper-case hex digits.
// Line breaks inside tag or message are written as "\n" / "\r" so one
// statement stays one line.
#ifndef VEMO_PLATFORM_LOG_LINE_H
#define VEMO_PLATFORM_LOG_LINE_H

#include <sys/types.h>
#include <time.h>

#include <string>

namespace vemo_platform {

struct LogLineFields {
    struct timespec wallTime;
    pid_t pid;
    pid_t tid;
    int level;
    unsigned int domain;
    const char *tag;
    const char *message;
};

std::string FormatLogLine(const LogLineFields &fields);

} // namespace vemo_platform

#endif
