/* How admprobe hands a GstBuffer to the library. Chunks of whole frames, at
 * most ADM_MAX_BUFFER_BYTES each, are cut from the buffer's start whatever
 * its memory blocks, so the offset a detection line gives does not depend on
 * how an element happened to split or merge them. A GAP buffer is silence of
 * its duration. What a buffer needs is set aside with the caps: nothing is
 * allocated per buffer. */
#ifndef ADM_PROBE_FEED_H
#define ADM_PROBE_FEED_H

#include <gst/gst.h>

#include "vemoadm/vemo_adm.h"

G_BEGIN_DECLS

typedef struct {
    ADMAudioConfig config;
    gsize frame_bytes;
    gsize chunk_bytes; /* 0: one frame is over the library's limit, nothing is measured */
    guint8 *scratch;   /* chunk_bytes: a chunk that straddles memory blocks is copied here */
    guint8 *silence;   /* chunk_bytes of the format's silence, for GAP buffers */
} AdmProbeFeed;

/* Takes up fixed caps. FALSE, leaving the feed as it was, for caps it cannot
 * read. `owner` names the element in the debug output. */
gboolean adm_probe_feed_set_caps(AdmProbeFeed *feed, GstObject *owner, const GstCaps *caps);

/* Hands the buffer over as the pair (io_handle, stage). Maps each memory
 * block it reads in place once, read-only; a trailing part of a frame is
 * left out, since it would shift every frame after it. */
void adm_probe_feed_buffer(const AdmProbeFeed *feed, GstObject *owner, gint32 io_handle, const gchar *stage,
                           GstBuffer *buffer);

void adm_probe_feed_clear(AdmProbeFeed *feed);

G_END_DECLS

#endif
