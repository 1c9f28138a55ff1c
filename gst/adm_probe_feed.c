#include "adm_probe_feed.h"

#include "adm_format.h"
#include "adm_probe_debug.h"

/* A GAP buffer stands for at most this much silence. The detector reports
 * a burst once more than ADM_REPORT_DELAY_MS of audio has followed its peak
 * and otherwise only counts silent frames, so any longer silence has the
 * same effect; without the bound a GAP buffer claiming days would hold the
 * streaming thread for seconds. */
#define GAP_MAX_MS (2 * ADM_REPORT_DELAY_MS)

gboolean adm_probe_feed_set_caps(AdmProbeFeed *feed, GstObject *owner, const GstCaps *caps)
{
    AdmRawLayout layout;
    if (!adm_layout_from_caps(caps, &layout)) {
        GST_WARNING_OBJECT(owner, "cannot measure %" GST_PTR_FORMAT ": wants a rate, channels and one of %s",
                           (gpointer)caps, adm_formats_text());
        return FALSE;
    }
    adm_probe_feed_clear(feed);
    feed->config.channels = (guint64)layout.channels;
    feed->config.sampleRate = (guint64)layout.rate_hz;
    feed->config.format = layout.code;
    feed->frame_bytes = layout.frame_bytes;
    if (feed->frame_bytes > ADM_MAX_BUFFER_BYTES) {
        return TRUE;
    }
    feed->silence_bytes = ADM_MAX_BUFFER_BYTES / feed->frame_bytes * feed->frame_bytes;
    feed->silence = g_malloc(feed->silence_bytes);
    gst_audio_format_info_fill_silence(layout.info, feed->silence, feed->silence_bytes);
    feed->gap_max_frames = gst_util_uint64_scale_int_ceil((guint64)layout.rate_hz, GAP_MAX_MS, 1000);
    feed->gap_max_duration = gst_util_uint64_scale_int(feed->gap_max_frames, GST_SECOND, layout.rate_hz);
    feed->measured = TRUE;
    GST_DEBUG_OBJECT(owner, "%s, %d Hz, %d channels: library format %d, %" G_GSIZE_FORMAT " bytes a frame",
                     gst_audio_format_to_string(layout.format), layout.rate_hz, layout.channels, feed->config.format,
                     feed->frame_bytes);
    return TRUE;
}

void adm_probe_feed_clear(AdmProbeFeed *feed)
{
    g_clear_pointer(&feed->silence, g_free);
    g_clear_pointer(&feed->scratch, g_free);
    feed->silence_bytes = 0;
    feed->scratch_bytes = 0;
    feed->frame_bytes = 0;
    feed->measured = FALSE;
}

/* Frames of a GAP buffer: those of its memory, or else of its duration,
 * counted from its timestamps where it has them so that a run of GAP
 * buffers adds up without rounding drift; at most gap_max_frames. */
static guint64 gap_frames(const AdmProbeFeed *feed, GstObject *owner, GstBuffer *buffer)
{
    const gsize size = gst_buffer_get_size(buffer);
    if (size > 0) {
        return MIN(size / feed->frame_bytes, feed->gap_max_frames);
    }
    const GstClockTime duration = GST_BUFFER_DURATION(buffer);
    if (!GST_CLOCK_TIME_IS_VALID(duration)) {
        GST_DEBUG_OBJECT(owner, "GAP buffer without memory or duration: nothing to hand over");
        return 0;
    }
    if (duration >= feed->gap_max_duration) {
        return feed->gap_max_frames;
    }
    const guint64 rate_hz = feed->config.sampleRate;
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    if (!GST_CLOCK_TIME_IS_VALID(pts) || pts > G_MAXUINT64 - duration) {
        return gst_util_uint64_scale_round(duration, rate_hz, GST_SECOND);
    }
    return gst_util_uint64_scale_round(pts + duration, rate_hz, GST_SECOND) -
           gst_util_uint64_scale_round(pts, rate_hz, GST_SECOND);
}

/* Silence carries no peak, so it may go in pieces: only its frames count. */
static void feed_silence(const AdmProbeFeed *feed, gint32 io_handle, const gchar *stage, guint64 frames)
{
    for (guint64 left = frames * feed->frame_bytes; left > 0;) {
        const gsize piece = (gsize)MIN(left, (guint64)feed->silence_bytes);
        ADMDetectAnyLength(io_handle, stage, &feed->config, feed->silence, piece);
        left -= piece;
    }
}

/* Room for `bytes` in the scratch buffer; FALSE when it cannot be made. */
static gboolean scratch_room(AdmProbeFeed *feed, GstObject *owner, gsize bytes)
{
    if (bytes <= feed->scratch_bytes) {
        return TRUE;
    }
    guint8 *grown = g_try_realloc(feed->scratch, bytes);
    if (grown == NULL) {
        GST_WARNING_OBJECT(owner, "cannot set aside %" G_GSIZE_FORMAT " bytes to copy a buffer of several memory "
                           "blocks into: it goes unmeasured", bytes);
        return FALSE;
    }
    GST_DEBUG_OBJECT(owner, "%" G_GSIZE_FORMAT " bytes set aside for buffers of several memory blocks", bytes);
    feed->scratch = grown;
    feed->scratch_bytes = bytes;
    return TRUE;
}

void adm_probe_feed_buffer(AdmProbeFeed *feed, GstObject *owner, gint32 io_handle, const gchar *stage,
                           GstBuffer *buffer)
{
    if (!feed->measured) {
        return;
    }
    if (GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_GAP)) {
        feed_silence(feed, io_handle, stage, gap_frames(feed, owner, buffer));
        return;
    }
    const gsize size = gst_buffer_get_size(buffer);
    const gsize whole = size - size % feed->frame_bytes;
    if (whole == 0) {
        return;
    }
    /* Mapping a buffer of several blocks as one would merge them into new
     * memory, and replace them with it in a writable buffer. */
    if (gst_buffer_n_memory(buffer) == 1) {
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            GST_WARNING_OBJECT(owner, "cannot map %" GST_PTR_FORMAT " to read: it goes unmeasured", (gpointer)buffer);
            return;
        }
        ADMDetectAnyLength(io_handle, stage, &feed->config, map.data, whole);
        gst_buffer_unmap(buffer, &map);
        return;
    }
    if (!scratch_room(feed, owner, whole)) {
        return;
    }
    if (gst_buffer_extract(buffer, 0, feed->scratch, whole) != whole) {
        GST_WARNING_OBJECT(owner, "cannot read %" GST_PTR_FORMAT ": it goes unmeasured", (gpointer)buffer);
        return;
    }
    ADMDetectAnyLength(io_handle, stage, &feed->config, feed->scratch, whole);
}
