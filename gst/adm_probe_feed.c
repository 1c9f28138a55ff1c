/*
 * Hands a pipeline's buffers to ADMDetect as whole frames, in chunks of at most chunk_bytes.
 * Accepted caps fix the configuration, the sizes and two chunk-sized work buffers, which the later
 * buffers then use. GAP buffers are played out from the prepared silence; others are passed
 * straight from mapped memory, or through the scratch buffer where a chunk spans memory blocks.
 * The scratch bytes are overwritten even though the feed is const, so calls sharing a feed must
 * not overlap.
 */
#include "adm_probe_feed.h"

#include "adm_chunks.h"
#include "adm_format.h"
#include "adm_probe_debug.h"

gboolean adm_probe_feed_set_caps(AdmProbeFeed *feed, GstObject *owner, const GstCaps *caps)
{
    AdmRawLayout layout;
    if (!adm_layout_from_caps(caps, &layout)) {
        GST_WARNING_OBJECT(owner, "cannot measure %" GST_PTR_FORMAT ": wants a rate, channels and one of " ADM_GST_FORMATS_TEXT,
                           (gpointer)caps);
        return FALSE;
    }
    /* Cleared only after the caps have been read, so refused caps leave the previous set-up in
       force. */
    adm_probe_feed_clear(feed);
    feed->config.channels = (guint64)layout.channels;
    feed->config.sampleRate = (guint64)layout.rate_hz;
    feed->config.format = layout.code;
    feed->frame_bytes = layout.frame_bytes;
    feed->chunk_bytes = adm_chunk_bytes(feed->frame_bytes);
    /* A zero chunk size still accepts the caps, but allocates nothing, and later buffers are
       skipped. */
    if (feed->chunk_bytes > 0) {
        feed->scratch = g_malloc(feed->chunk_bytes);
        feed->silence = g_malloc(feed->chunk_bytes);
        gst_audio_format_info_fill_silence(layout.info, feed->silence, feed->chunk_bytes);
        GST_DEBUG_OBJECT(owner, "%s, %d Hz, %d channels: library format %d, buffers over %" G_GSIZE_FORMAT
                         " bytes go as chunks of at most %" G_GSIZE_FORMAT " frames",
                         gst_audio_format_to_string(layout.format), layout.rate_hz, layout.channels,
                         feed->config.format, feed->chunk_bytes, feed->chunk_bytes / feed->frame_bytes);
    }
    return TRUE;
}

void adm_probe_feed_clear(AdmProbeFeed *feed)
{
    g_clear_pointer(&feed->scratch, g_free);
    g_clear_pointer(&feed->silence, g_free);
    /* With a zero chunk size, adm_probe_feed_buffer returns before it divides by the zero frame
       size. */
    feed->chunk_bytes = 0;
    feed->frame_bytes = 0;
}

/* Frames of a GAP buffer: those of its memory, or else of its duration,
 * counted from its timestamps where it has them so that a run of GAP
 * buffers adds up without rounding drift. */
static guint64 gap_frames(const AdmProbeFeed *feed, GstObject *owner, GstBuffer *buffer)
{
    const gsize size = gst_buffer_get_size(buffer);
    if (size > 0) {
        return size / feed->frame_bytes;
    }
    const GstClockTime duration = GST_BUFFER_DURATION(buffer);
    if (!GST_CLOCK_TIME_IS_VALID(duration)) {
        GST_DEBUG_OBJECT(owner, "GAP buffer without memory or duration: nothing to hand over");
        return 0;
    }
    const guint64 rate_hz = feed->config.sampleRate;
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    if (!GST_CLOCK_TIME_IS_VALID(pts)) {
        return gst_util_uint64_scale_round(duration, rate_hz, GST_SECOND);
    }
    /* Rounding both ends makes adjoining buffers add up. At 44100 Hz, 1 ms is 44.1 frames: ten
       buffers rounded singly give 440, but counted this way the fifth gives 221 - 176 = 45 and all
       ten give 441. */
    return gst_util_uint64_scale_round(pts + duration, rate_hz, GST_SECOND) -
           gst_util_uint64_scale_round(pts, rate_hz, GST_SECOND);
}

static void feed_silence(const AdmProbeFeed *feed, gint32 io_handle, const gchar *stage, guint64 frames)
{
    for (guint64 left = frames * feed->frame_bytes; left > 0;) {
        /* The minimum is taken in 64 bits before narrowing, so a long gap is not cut short where
           gsize is smaller. */
        const gsize chunk = (gsize)MIN(left, (guint64)feed->chunk_bytes);
        ADMDetect(io_handle, stage, &feed->config, feed->silence, chunk);
        left -= chunk;
    }
}

/* The memory block being read, mapped once for all the chunks inside it. */
typedef struct {
    GstBuffer *buffer;
    guint index;
    gsize start; /* its first byte's offset in the buffer */
    gsize size;
    GstMapInfo map;
    gboolean mapped;
    /* Remembers a failed mapping, so later chunks in the same block neither retry nor warn again. */
    gboolean unreadable;
} Block;

static void block_unmap(Block *block)
{
    if (block->mapped) {
        gst_memory_unmap(block->map.memory, &block->map);
        block->mapped = FALSE;
    }
}

/* Moves on to the block that holds `offset`, which lies inside the buffer. */
static void block_seek(Block *block, gsize offset)
{
    /* Only moves forward, so offsets must not decrease between calls. The loop also steps over
       empty blocks and those a copied chunk has already covered. */
    while (offset >= block->start + block->size) {
        block_unmap(block);
        block->unreadable = FALSE;
        block->start += block->size;
        ++block->index;
        block->size = gst_buffer_peek_memory(block->buffer, block->index)->size;
    }
}

/* Maps the current block on first use and returns its first byte, or NULL if it cannot be mapped.
   The pointer holds until block_seek leaves the block or block_unmap is called. */
static const guint8 *block_data(Block *block, GstObject *owner)
{
    if (!block->mapped && !block->unreadable) {
        GstMemory *memory = gst_buffer_peek_memory(block->buffer, block->index);
        block->mapped = gst_memory_map(memory, &block->map, GST_MAP_READ);
        block->unreadable = !block->mapped;
        if (block->unreadable) {
            GST_WARNING_OBJECT(owner, "cannot map memory block %u (%" G_GSIZE_FORMAT " bytes at offset %" G_GSIZE_FORMAT
                               ") of %" GST_PTR_FORMAT ": its frames go unmeasured",
                               block->index, block->size, block->start, (gpointer)block->buffer);
        }
    }
    return block->mapped ? block->map.data : NULL;
}

void adm_probe_feed_buffer(const AdmProbeFeed *feed, GstObject *owner, gint32 io_handle, const gchar *stage,
                           GstBuffer *buffer)
{
    if (feed->chunk_bytes == 0) {
        return;
    }
    if (GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_GAP)) {
        feed_silence(feed, io_handle, stage, gap_frames(feed, owner, buffer));
        return;
    }
    const gsize size = gst_buffer_get_size(buffer);
    /* Trailing bytes short of a frame are dropped: 4098 bytes of 4-byte frames give 4096. */
    const gsize whole = size - size % feed->frame_bytes;
    if (whole > feed->chunk_bytes) {
        GST_LOG_OBJECT(owner, "%" G_GSIZE_FORMAT " bytes go as %" G_GSIZE_FORMAT " chunks", whole,
                       (whole + feed->chunk_bytes - 1) / feed->chunk_bytes);
    }
    /* Must precede the peek below, since an empty buffer may have no first memory block. */
    if (whole == 0) {
        return;
    }
    Block block = {.buffer = buffer, .size = gst_buffer_peek_memory(buffer, 0)->size};
    for (gsize offset = 0; offset < whole;) {
        const gsize chunk = MIN(feed->chunk_bytes, whole - offset);
        block_seek(&block, offset);
        /* With 6000-byte blocks and 4096-byte chunks, the first chunk is passed in place; the
           second would end at 8192, past the block, and is copied. */
        if (offset + chunk <= block.start + block.size) {
            const guint8 *data = block_data(&block, owner);
            if (data != NULL) {
                ADMDetect(io_handle, stage, &feed->config, data + (offset - block.start), chunk);
            }
        } else if (gst_buffer_extract(buffer, offset, feed->scratch, chunk) == chunk) {
            ADMDetect(io_handle, stage, &feed->config, feed->scratch, chunk);
        } else {
            GST_WARNING_OBJECT(owner, "cannot read bytes %" G_GSIZE_FORMAT " to %" G_GSIZE_FORMAT " of %" GST_PTR_FORMAT
                               ": they go unmeasured",
                               offset, offset + chunk, (gpointer)buffer);
        }
        /* Advances even after a failure, so the loop ends and the readable remainder is still
           measured. */
        offset += chunk;
    }
    /* block_seek unmaps only blocks it leaves, so the last one may still be mapped here. */
    block_unmap(&block);
}
