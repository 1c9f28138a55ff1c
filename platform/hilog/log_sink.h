// Where lines go: appended to the file named by ADM_LOG_FILE (opened at the
// first line), or stderr when it is unset or cannot be opened.
//
// Writing never waits on the target, and on another caller only for a
// bounded time (100 ms): a line the target does not take now, or that
// finds the sink held that long (a thread stopped inside it, or a signal
// handler logging over the line of the thread it interrupted), is dropped
// and counted; before the next line that can be written, and at unload or exit,
// the count is written as a line of its own ("lines dropped: N", level W,
// domain 0, tag "hilog"). A file that cannot be opened or stops taking
// lines is noted once on stderr. Lines go out whole and in order: the rest
// of a line the target took only in part is written before anything else.
#ifndef VEMO_PLATFORM_LOG_SINK_H
#define VEMO_PLATFORM_LOG_SINK_H

#include "log_line.h"

namespace vemo_platform {

// Formats and writes one line under a process-wide lock, so lines of
// different threads never interleave. Allocates nothing.
void WriteLogLine(const LogLineFields &fields);

// Writes a note (a whole line of text) on stderr, without waiting.
void WriteLogNote(const char *text);

// fork: the parent holds the sink across it, and the child, which would
// otherwise inherit a sink held by a thread it does not have, starts with a
// fresh lock.
void HoldSinkForFork();
void ReleaseSinkAfterFork();
void RenewSinkInChild();

} // namespace vemo_platform

#endif
