/* Which GStreamer raw audio formats the library reads, and under which code. */
#ifndef ADM_PROBE_FORMAT_H
#define ADM_PROBE_FORMAT_H

#include <gst/audio/audio.h>

G_BEGIN_DECLS

/* The formats whose samples mean exactly what the library's code for them
 * means, as a caps list for the pad templates and as text for people. */
#define ADM_PROBE_FORMATS "{ S16LE, U8, S32LE, F32LE, S24LE }"
#define ADM_PROBE_FORMATS_TEXT "S16LE, U8, S32LE, F32LE or S24LE"

/* The library's format code of `format`, or -1 when it has none. */
gint32 adm_probe_format_code(GstAudioFormat format);

G_END_DECLS

#endif
