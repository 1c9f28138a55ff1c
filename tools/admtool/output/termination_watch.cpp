#include "output/termination_watch.h"

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace admtool {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

TerminationWatch *g_active = nullptr;

} // namespace

TerminationWatch::TerminationWatch(Kind kind) : kind_(kind), outer_(g_active)
{
    sigemptyset(&watched_);
    for (const int signal : kSignals) {
        struct sigaction current {};
        // A blocked signal is queued even when ignored: one ignored is left out, unless the run takes it anyway.
        const bool ignored = sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
        if (!ignored || (kind_ == Kind::kEndsTheRun && signal != SIGHUP)) {
            sigaddset(&watched_, signal);
        }
    }
    if (pthread_sigmask(SIG_BLOCK, &watched_, &previous_mask_) == 0) {
        fd_ = signalfd(-1, &watched_, SFD_NONBLOCK | SFD_CLOEXEC);
        if (fd_ < 0) {
            // Without a descriptor to read them from, the signals act as they always do.
            (void)pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
        }
    }
    g_active = this;
}

TerminationWatch::~TerminationWatch() { Release(); }

int TerminationWatch::Signal()
{
    signalfd_siginfo info{};
    if (signal_ == 0 && fd_ >= 0 && read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        signal_ = static_cast<int>(info.ssi_signo);
    }
    return signal_;
}

void TerminationWatch::Release()
{
    if (released_) {
        return;
    }
    released_ = true;
    g_active = outer_;
    if (fd_ < 0) {
        return;
    }
    (void)Signal();
    close(fd_);
    fd_ = -1;
    // A second signal that came meanwhile is delivered here, as it would have been.
    (void)pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
    if (kind_ == Kind::kRaisedAgain && signal_ != 0) {
        (void)raise(signal_);
    }
}

TerminationWatch *TerminationWatch::Active() { return g_active; }

const char *SignalName(int signal)
{
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        break;
    }
    return "a signal";
}

} // namespace admtool
