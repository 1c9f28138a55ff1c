/*
 * Notes ending signals in one process-wide flag while a guard object lives, then restores the
 * earlier handling and raises the noted signal again. Because the flag is shared and the
 * constructor clears it, guards must not overlap.
 */
#include "output/held_termination.h"

#include <csignal>
#include <iterator>

namespace admtool {
namespace {

volatile std::sig_atomic_t g_held_signal = 0;

// Does no more than a signal handler may. A later signal replaces an earlier one: SIGINT followed
// by SIGTERM leaves SIGTERM.
void Hold(int signal) { g_held_signal = signal; }

} // namespace

HeldTermination::HeldTermination()
{
    g_held_signal = 0;
    struct sigaction hold {};
    hold.sa_handler = Hold;  // no SA_RESTART: a wait returns early to see it
    sigemptyset(&hold.sa_mask);
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction current {};
        // A signal the user chose to ignore (nohup) stays ignored.
        held_[i] = sigaction(kSignals[i], nullptr, &current) == 0 && current.sa_handler != SIG_IGN &&
                   sigaction(kSignals[i], &hold, &previous_[i]) == 0;
    }
}

HeldTermination::~HeldTermination()
{
    // The old handling must be back before the raise below, or Hold would merely note the signal
    // again.
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        if (held_[i]) {
            sigaction(kSignals[i], &previous_[i], nullptr);
        }
    }
    if (const int signal = g_held_signal; signal != 0) {
        g_held_signal = 0;
        (void)raise(signal);
    }
}

int HeldSignal() { return g_held_signal; }

const char *HeldSignalName(int signal)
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
