/* Which GStreamer raw audio formats the library reads, and under which code:
 * what both elements take and make. */
#ifndef ADM_FORMAT_H
#define ADM_FORMAT_H

#include <gst/audio/audio.h>

G_BEGIN_DECLS

/* Interleaved raw audio as both elements see it. */
typedef struct {
    GstAudioFormat format;
    const GstAudioFormatInfo *info;
    gint32 code; /* the library's */
    gint rate_hz;
    gint channels;
    gsize frame_bytes;
} AdmRawLayout;

/* Interleaved audio/x-raw at any rate and channel count in the formats
 * whose samples mean exactly what the library's code for them means, for
 * the pad templates. A new reference each call. */
GstCaps *adm_raw_caps(void);

/* Those formats as text for people: "S16LE, U8, S32LE, F32LE or S24LE".
 * Made once, kept for the life of the process. */
const gchar *adm_formats_text(void);

/* The layout of fixed raw audio caps, read from the caps themselves:
 * GstAudioInfo would want channel positions for more than two channels, and
 * neither element needs them. FALSE when the caps lack a rate or channels,
 * or hold a format without a library code. */
gboolean adm_layout_from_caps(const GstCaps *caps, AdmRawLayout *layout);

G_END_DECLS

#endif
