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

#include <cstddef>

#include "log_format.h"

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

// Longest tag and message written; longer ones are cut.
constexpr size_t kLogLineTagBytes = kLogMessageBytes - 1;
constexpr size_t kLogLineMessageBytes = kLogMessageBytes - 1;
// Room for the longest line: the head, tag and message with every byte
// escaped, ": " and the line feed.
constexpr size_t kLogLineHeadBytes = 128;
constexpr size_t kLogLineBytes = kLogLineHeadBytes + 2 * kLogLineTagBytes + 2 + 2 * kLogLineMessageBytes + 1;

// Writes the line into `line` and returns its length. Allocates nothing.
size_t FormatLogLine(const LogLineFields &fields, char (&line)[kLogLineBytes]);

} // namespace vemo_platform

#endif
