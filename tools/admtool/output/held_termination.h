// A signal that asks admtool to end (SIGINT, SIGTERM, SIGHUP) while a
// picture is being drawn would leave the drawing program running and its
// temporary file behind. While a HeldTermination lives such a signal is
// only noted: the drawing is stopped, the file removed, and when it goes
// the signal takes effect as it would have.
#ifndef ADMTOOL_OUTPUT_HELD_TERMINATION_H
#define ADMTOOL_OUTPUT_HELD_TERMINATION_H

#include <signal.h>

#include <iterator>

namespace admtool {

class HeldTermination {
public:
    HeldTermination();
    // Puts back what the signals did before and raises a noted one again.
    ~HeldTermination();
    HeldTermination(const HeldTermination &) = delete;
    HeldTermination &operator=(const HeldTermination &) = delete;

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction previous_[std::size(kSignals)] {};
    bool held_[std::size(kSignals)] = {};
};

// The signal noted while a HeldTermination lives, or 0.
int HeldSignal();
// "SIGTERM" and the like, for messages.
const char *HeldSignalName(int signal);

} // namespace admtool

#endif
