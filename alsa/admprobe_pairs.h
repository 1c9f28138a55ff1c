/* The (io handle, stage) pairs of the probes of this process that are set
 * up, to find two of them feeding one pair: the library takes a pair's
 * buffers from one stream, and two would be mixed in one detector. Unnamed
 * probes, defined inline as another PCM's slave, all default to the stage
 * "admprobe", which makes that easy to do unawares.
 *
 * A mutex guards the list; both calls come from a stream's set-up and
 * close, never from the audio thread. */
#ifndef ADMPROBE_PAIRS_H
#define ADMPROBE_PAIRS_H

#include <stdbool.h>
#include <stdint.h>

typedef struct AdmProbePair {
    int32_t io_handle;
    const char *stage; /* must outlive the listing */
    bool listed;
    struct AdmProbePair *next;
} AdmProbePair;

/* Lists `pair` (once; a pair listed already stays as it is): true when
 * another listed pair has the same handle and stage. */
bool admprobe_pairs_join(AdmProbePair *pair);

/* Takes `pair` off the list, if it is on it. */
void admprobe_pairs_leave(AdmProbePair *pair);

#endif
