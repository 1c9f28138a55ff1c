/* How admprobe hands a GstBuffer to the library: whole, in one call of
 * ADMDetectAnyLength, whatever its length and however its memory is cut into
 * blocks, so that the offset a detection line gives counts from the
 * buffer's start. A GAP buffer is silence of its duration, up to a bound.
 * Nothing is allocated per buffer: the silence is set aside with the caps,
 * and a buffer of several blocks is copied into a scratch buffer that grows
 * only for a longer one than any before. */
#ifndef ADM_PROBE_FEED_H
#define ADM_PROBE_FEED_H

#include <gst/gst.h>

#include "vemoadm/vemo_adm.h"

G_BEGIN_DECLS

typedef struct {
    ADMAudioConfig config;
    gsize frame_bytes;
    gboolean measured;             /* FALSE without caps, or for a frame over the library's limit */
    guint8 *silence;               /* silence_bytes of the format's silence, for GAP buffers */
    gsize silence_bytes;           /* whole frames, at most ADM_MAX_BUFFER_BYTES */
    guint64 gap_max_frames;        /* the most silence one GAP buffer stands for */
    GstClockTime gap_max_duration; /* those frames' duration */
    guint8 *scratch;               /* a buffer of several memory blocks is copied here */
    gsize scratch_bytes;
} AdmProbeFeed;

/* Takes up fixed caps. FALSE, leaving the feed as it was, for caps it cannot
 * read; a frame longer than the library takes leaves `measured` FALSE.
 * `owner` names the element in the debug output. */
gboolean adm_probe_feed_set_caps(AdmProbeFeed *feed, GstObject *owner, const GstCaps *caps);

/* Hands the buffer over as the pair (io_handle, stage); a trailing part of a
 * frame is left out, since it would shift every frame after it. A buffer
 * that cannot be read (its memory does not map, or a copy cannot be made)
 * passes unmeasured, with a warning in the debug log. */
void adm_probe_feed_buffer(AdmProbeFeed *feed, GstObject *owner, gint32 io_handle, const gchar *stage,
                           GstBuffer *buffer);

void adm_probe_feed_clear(AdmProbeFeed *feed);

G_END_DECLS

#endif
