/* One probe, whatever the plugin form its host loads: the audio passes from
 * its inputs to its outputs bit for bit, and every block goes to the library
 * whole, whatever its length, as the stage "probe<Stage>" of the io handle
 * <Handle> (the two control inputs).
 *
 * Threading, as LADSPA and LV2 both define it: probe_run is the audio
 * thread's, and no other call on an instance is made while it runs.
 * probe_run allocates nothing, takes no lock, does no I/O and calls no
 * library function but ADMIsEnabled and ADMDetectAnyLength, within the
 * library's real-time contract. A stereo block is laid out for the library
 * in memory set aside at instantiation, for the host's largest block where
 * the host says it and a second of audio where it does not; a longer block
 * passes unmeasured, since in pieces its later frames would be dated early,
 * and is counted, and deactivation says how many there were.
 *
 * The hold: activation holds (ADMHoldHandle) the io handle the Handle port
 * shows then (its default where the host has not connected it yet), which
 * switches measurement on, and deactivation releases it, so that the last
 * probe of a handle in the process removes its detectors. A Handle that
 * appears or changes while running cannot be held from the audio thread:
 * its blocks go to the new handle at once, measured while this probe's hold
 * keeps measurement on, and deactivation moves the hold to the handle last
 * fed before releasing it, so that its detectors go with their last probe
 * too. Activation also opens the pair's detector with a step of silence, so
 * that the first block is measured and opens nothing on the audio thread. */
#ifndef PROBE_INSTANCE_H
#define PROBE_INSTANCE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ProbeInstance ProbeInstance;

/* Where a probe's messages go: one line of text, without its newline. */
typedef void (*ProbeSay)(void *context, const char *line);

typedef struct {
    const char *name;          /* in messages: the plugin's label or URI */
    uint32_t channels;         /* 1, or 2 measured as one stage */
    double rate_hz;            /* as the host instantiates it */
    uint32_t max_block_frames; /* the host's largest block; 0 where it does not say */
    ProbeSay say;
    void *say_context;
} ProbeSetup;

/* Ports: the inputs, then the outputs, one per channel; then Handle and Stage. */
#define PROBE_PORT_COUNT(channels) (2 * (channels) + 2)
#define PROBE_PORT_HANDLE(channels) (2 * (channels))
#define PROBE_PORT_STAGE(channels) (2 * (channels) + 1)

/* NULL, having said why, for a rate the library cannot take or memory that
 * cannot be set aside. */
ProbeInstance *probe_new(const ProbeSetup *setup);
void probe_connect(ProbeInstance *probe, uint32_t port, void *data);
void probe_activate(ProbeInstance *probe);
void probe_run(ProbeInstance *probe, size_t frames);
void probe_deactivate(ProbeInstance *probe);
/* Deactivates first where the host has not. */
void probe_free(ProbeInstance *probe);

#ifdef __cplusplus
}
#endif

#endif
