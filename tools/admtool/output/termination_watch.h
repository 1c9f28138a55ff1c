// The signals that ask admtool to end (SIGINT, SIGTERM, SIGHUP), taken in
// turn rather than by a handler: while a TerminationWatch lives they are
// blocked and read from a signalfd, which a wait can include, so none is
// missed (handlers deferred by ThreadSanitizer lose one now and then) and
// the work under way (a followed log, a drawing program) ends in order.
#ifndef ADMTOOL_OUTPUT_TERMINATION_WATCH_H
#define ADMTOOL_OUTPUT_TERMINATION_WATCH_H

#include <signal.h>

namespace admtool {

class TerminationWatch {
public:
    enum class Kind {
        // The run's own way to end (--follow): SIGINT and SIGTERM are taken
        // even where the process was started with them ignored (a job in the
        // background of a script), as they always were; SIGHUP unless it is
        // ignored (nohup).
        kEndsTheRun,
        // Work to end in order before a signal takes effect: one the process
        // ignores stays ignored, and one that came is raised again when the
        // watch goes, to take effect as it would have without it.
        kRaisedAgain,
    };

    explicit TerminationWatch(Kind kind);
    ~TerminationWatch();
    TerminationWatch(const TerminationWatch &) = delete;
    TerminationWatch &operator=(const TerminationWatch &) = delete;

    // Readable once a signal came; -1 when none is watched.
    int Fd() const { return fd_; }
    // The signal that came, or 0.
    int Signal();
    // Ends the watch now: the signals act as before it (a second one then
    // ends admtool), and one that came is raised again for kRaisedAgain.
    void Release();

    // The watch that lives, innermost, or nullptr: what a wait for a program looks at.
    static TerminationWatch *Active();

private:
    Kind kind_;
    sigset_t watched_{};
    sigset_t previous_mask_{};
    int fd_ = -1;
    int signal_ = 0;
    bool released_ = false;
    TerminationWatch *outer_;
};

// "SIGTERM" and the like, for messages.
const char *SignalName(int signal);

} // namespace admtool

#endif
