/*
 * Generates bursts of a test signal as a GstBaseSrc element and stamps each buffer from a count of
 * the frames made. Properties collect in one set of options under the object lock; start() copies
 * and checks them and builds an AdmSignal from the copy. Negotiation then fixes the caps, and
 * set_caps() gives the signal its rate, channels, sample code and buffer length before fill() asks
 * it for audio. When the signal has no more frames, fill() ends the stream. The latency is the one
 * streaming value kept under the object lock, because queries read it too.
 */
#include "gstadmtestsrc.h"

#include <gst/audio/audio.h>
#include <math.h>
#include <stdlib.h>

#include "adm_format.h"
#include "adm_signal_bridge.h"

GST_DEBUG_CATEGORY_STATIC(adm_test_src_debug);
#define GST_CAT_DEFAULT adm_test_src_debug

#define DEFAULT_FRAMES_PER_BUFFER 1024
/* Upper limit of the samplesperbuffer property, 1048576 frames. A buffer this long may still be
   too many bytes for wide frames, which set_caps() checks once the format is known. */
#define MAX_FRAMES_PER_BUFFER (1 << 20)
#define DEFAULT_RATE_HZ 48000
#define DEFAULT_CHANNELS 2
/* The library's zero threshold while audio.latencymeas.zerothreshold is
 * unset: a 16-bit sample this far from zero, or nearer, is silence. */
#define LIBRARY_DEFAULT_ZERO_THRESHOLD 1

/* Settings exist twice: the property fields may be written while a stream runs, and the stream_
   fields are the copy that start() took, which set_caps() and its helpers read without the lock. */
struct _GstAdmTestSrc {
    GstBaseSrc parent;

    /* Properties, under the object lock; a stream takes them up when it starts. */
    AdmSignalOptions options;
    gint frames_per_buffer;

    /* The streaming side, from start() to stop(). */
    AdmSignal *signal;
    /* Kept after the signal is built because warn_if_too_quiet() needs the level and shape again
       at each change of caps. */
    AdmSignalOptions stream_options;
    /* At least 1, the property's minimum, so set_caps() can divide by it. */
    gint stream_frames_per_buffer;
    gint rate_hz; /* 0: not negotiated yet */
    /* Bytes of one sample of every channel, 4 for S16LE stereo. fill() converts between buffer
       bytes and frames with it. */
    gsize frame_bytes;
    GstClockTime rate_start_ns; /* stream time from which rate_hz holds */
    guint64 frames_at_rate;     /* frames made since */
    /* Raised by start() and by a change of rate; the next buffer that fill() completes carries the
       flag and clears it. */
    gboolean discont;
    GstClockTime latency_ns; /* one buffer; under the object lock, for queries */
};

/* GObject property ids start at 1, so PROP_0 holds the zero place and is not installed. */
enum {
    PROP_0,
    PROP_PERIOD,
    PROP_NUM_BURSTS,
    PROP_SHAPE,
    PROP_LEVEL,
    PROP_PATTERN,
    PROP_SPREAD,
    PROP_SAMPLES_PER_BUFFER,
    PROP_IS_LIVE,
};

G_DEFINE_TYPE(GstAdmTestSrc, gst_adm_test_src, GST_TYPE_BASE_SRC)
GST_ELEMENT_REGISTER_DEFINE(admtestsrc, "admtestsrc", GST_RANK_NONE, GST_TYPE_ADM_TEST_SRC)

#define GST_TYPE_ADM_TEST_SRC_SHAPE (gst_adm_test_src_shape_get_type())
static GType gst_adm_test_src_shape_get_type(void)
{
    static gsize type = 0;
    /* Static because g_enum_register_static() keeps a pointer to the table instead of copying it.
       The zeroed entry ends the list. */
    static const GEnumValue shapes[] = {
        {ADM_SIGNAL_CLICK,
         "One full-level sample and a fast decay (2 ms): one peak clearly highest, which resampling and gain "
         "keep in place",
         "click"},
        {ADM_SIGNAL_TONE,
         "A Hann-windowed 1 kHz sine (50 ms): its middle cycles are almost equally high, so the detected peak may "
         "jump by a cycle",
         "tone"},
        {ADM_SIGNAL_CHIRP, "A Hann-windowed 300 Hz to 3 kHz sweep (50 ms): neighbouring cycles compete as the tone's do",
         "chirp"},
        {0, NULL, NULL},
    };
    /* One thread registers the type while others that arrive at the same time wait here;
       registering the same name twice would fail. A non-zero type marks it as done. */
    if (g_once_init_enter(&type)) {
        g_once_init_leave(&type, g_enum_register_static("GstAdmTestSrcShape", shapes));
    }
    return type;
}

static void gst_adm_test_src_set_property(GObject *object, guint prop_id, const GValue *value, GParamSpec *pspec)
{
    GstAdmTestSrc *self = GST_ADM_TEST_SRC(object);
    /* Live mode belongs to the base class, whose setter takes the object lock itself. The lock is
       not recursive, so this case has to return before the lock below is taken. */
    if (prop_id == PROP_IS_LIVE) {
        gst_base_src_set_live(GST_BASE_SRC(self), g_value_get_boolean(value));
        return;
    }
    GST_OBJECT_LOCK(self);
    switch (prop_id) {
    case PROP_PERIOD:
        self->options.period_ms = g_value_get_double(value);
        break;
    case PROP_NUM_BURSTS:
        self->options.bursts = g_value_get_uint(value);
        break;
    case PROP_SHAPE:
        self->options.shape = (AdmSignalShape)g_value_get_enum(value);
        break;
    case PROP_LEVEL:
        self->options.level_dbfs = g_value_get_double(value);
        break;
    case PROP_PATTERN:
        self->options.pattern_seed = g_value_get_int64(value);
        break;
    case PROP_SPREAD:
        self->options.spread_ms = g_value_get_double(value);
        break;
    case PROP_SAMPLES_PER_BUFFER:
        self->frames_per_buffer = g_value_get_int(value);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec);
        break;
    }
    GST_OBJECT_UNLOCK(self);
}

static void gst_adm_test_src_get_property(GObject *object, guint prop_id, GValue *value, GParamSpec *pspec)
{
    GstAdmTestSrc *self = GST_ADM_TEST_SRC(object);
    /* Handled ahead of the lock for the same reason as in the setter: gst_base_src_is_live() takes
       the object lock too. */
    if (prop_id == PROP_IS_LIVE) {
        g_value_set_boolean(value, gst_base_src_is_live(GST_BASE_SRC(self)));
        return;
    }
    GST_OBJECT_LOCK(self);
    switch (prop_id) {
    case PROP_PERIOD:
        g_value_set_double(value, self->options.period_ms);
        break;
    case PROP_NUM_BURSTS:
        g_value_set_uint(value, (guint)self->options.bursts);
        break;
    case PROP_SHAPE:
        g_value_set_enum(value, (gint)self->options.shape);
        break;
    case PROP_LEVEL:
        g_value_set_double(value, self->options.level_dbfs);
        break;
    case PROP_PATTERN:
        g_value_set_int64(value, self->options.pattern_seed);
        break;
    case PROP_SPREAD:
        g_value_set_double(value, self->options.spread_ms);
        break;
    case PROP_SAMPLES_PER_BUFFER:
        g_value_set_int(value, self->frames_per_buffer);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec);
        break;
    }
    GST_OBJECT_UNLOCK(self);
}

/* Nothing about the format is known yet, so this prepares the schedule and resets the clock
   values; the signal gets its output format later, in set_caps(). Returning FALSE keeps the
   element from starting. */
static gboolean gst_adm_test_src_start(GstBaseSrc *src)
{
    GstAdmTestSrc *self = GST_ADM_TEST_SRC(src);
    GST_OBJECT_LOCK(self);
    /* Copied as a whole under the lock, so that the interval check and the signal see the same
       settings even if a property is written meanwhile. */
    const AdmSignalOptions options = self->options;
    self->stream_frames_per_buffer = self->frames_per_buffer;
    GST_OBJECT_UNLOCK(self);

    const double shortest_ms = adm_signal_shortest_interval_ms(&options);
    /* Checked here and not in the setter, because period and spread are set one after the other
       and a pair can be judged only when both are final. */
    if (shortest_ms < adm_signal_shortest_allowed_interval_ms()) {
        GST_ELEMENT_ERROR(self, RESOURCE, SETTINGS, ("bursts too close together"),
                          ("with period %g ms and spread %g ms the shortest interval is %g ms; it must be at least "
                           "%g ms, or a burst runs into the report window of the one before",
                           options.period_ms, options.spread_ms, shortest_ms,
                           adm_signal_shortest_allowed_interval_ms()));
        return FALSE;
    }
    self->stream_options = options;
    /* Owned by the element from here until stop() or finalize() frees it. */
    self->signal = adm_signal_new(&options);
    if (self->signal == NULL) {
        GST_ELEMENT_ERROR(self, RESOURCE, FAILED, (NULL), ("out of memory"));
        return FALSE;
    }
    /* Zero tells the first set_caps() that there is no earlier rate, so it does not mistake its
       own rate for a change. */
    self->rate_hz = 0;
    self->rate_start_ns = 0;
    self->frames_at_rate = 0;
    self->discont = TRUE;
    return TRUE;
}

static gboolean gst_adm_test_src_stop(GstBaseSrc *src)
{
    GstAdmTestSrc *self = GST_ADM_TEST_SRC(src);
    /* Also sets the pointer to NULL, so that finalize() does not free the signal a second time. */
    g_clear_pointer(&self->signal, adm_signal_free);
    self->rate_hz = 0;
    GST_OBJECT_LOCK(self);
    /* Makes latency queries fail again until the next negotiation, and keeps the first set_caps()
       of a new run from reporting a changed latency. */
    self->latency_ns = GST_CLOCK_TIME_NONE;
    GST_OBJECT_UNLOCK(self);
    return TRUE;
}

/* S16LE at 48 kHz in stereo, unless downstream wants otherwise. */
static GstCaps *gst_adm_test_src_fixate(GstBaseSrc *src, GstCaps *caps)
{
    /* Keeps the first structure, the one downstream prefers, and makes the caps writable before
       their fields are changed. */
    caps = gst_caps_truncate(gst_caps_make_writable(caps));
    GstStructure *s = gst_caps_get_structure(caps, 0);
    gst_structure_fixate_field_string(s, "format", "S16LE");
    /* Picks the allowed value closest to the default: if downstream takes 8000 to 44100 Hz, the
       result is 44100. */
    gst_structure_fixate_field_nearest_int(s, "rate", DEFAULT_RATE_HZ);
    gst_structure_fixate_field_nearest_int(s, "channels", DEFAULT_CHANNELS);
    gint channels = 0;
    if (gst_structure_get_int(s, "channels", &channels) && channels > 2 && !gst_structure_has_field(s, "channel-mask")) {
        /* Elements that read caps through GstAudioInfo refuse more than two channels without one. */
        gst_structure_set(s, "channel-mask", GST_TYPE_BITMASK, gst_audio_channel_get_fallback_mask(channels), NULL);
    }
    /* The base class settles whatever fields are still open. */
    return GST_BASE_SRC_CLASS(gst_adm_test_src_parent_class)->fixate(src, caps);
}

/* Time at which the given number of frames at the current rate has passed. Each result is rounded
   from the whole count, so errors do not add up: at 48000 Hz, 1024 frames give 21333333 ns and
   2048 give 42666667 ns, not twice the first. rate_hz must not be 0. */
static GstClockTime stream_ns(const GstAdmTestSrc *self, guint64 frames)
{
    return self->rate_start_ns + gst_util_uint64_scale_int_round(frames, GST_SECOND, self->rate_hz);
}

/* Size of a burst's highest sample as the library would see it in 16 bits. The level becomes a
   factor by 10^(dB/20), so -20 dBFS scales the peak by 0.1. The sign is dropped because the
   threshold is a distance from zero. */
static int library_peak_s16(double peak, double level_dbfs, gint32 code)
{
    return abs(adm_signal_library_s16(peak * pow(10.0, level_dbfs / 20.0), code));
}

/* Too quiet a burst plays on, since a zero threshold of 0 would find it,
 * but otherwise a run would end with no detection line and no word why. */
static void warn_if_too_quiet(GstAdmTestSrc *self, const AdmRawLayout *layout)
{
    const double level_dbfs = self->stream_options.level_dbfs;
    /* Taken anew for each negotiated rate, since the burst's highest sample is computed for the
       rate it is made at. */
    const double peak = adm_signal_burst_peak_at_full_level(&self->stream_options, (guint32)layout->rate_hz);
    const int peak_s16 = library_peak_s16(peak, level_dbfs, layout->code);
    if (peak_s16 > LIBRARY_DEFAULT_ZERO_THRESHOLD) {
        return;
    }
    /* Climbs from the configured level in steps of 0.1 dB until the peak exceeds the threshold, to
       name a usable level in the warning. MIN stops the last step at full level: from -0.05 the
       next value is 0.0, not 0.05, and the loop ends there. */
    double quietest_dbfs = level_dbfs;
    while (quietest_dbfs < 0.0 && library_peak_s16(peak, quietest_dbfs, layout->code) <= LIBRARY_DEFAULT_ZERO_THRESHOLD) {
        quietest_dbfs = MIN(0.0, quietest_dbfs + 0.1);
    }
    GST_ELEMENT_WARNING(self, RESOURCE, SETTINGS, ("bursts too quiet to detect"),
                        ("at %g dBFS in %s a burst's highest sample is %d in the 16 bits the library analyses, which "
                         "its default zero threshold (audio.latencymeas.zerothreshold unset, %d) counts as silence: "
                         "no burst will be found; %.1f dBFS is the quietest level found in this format",
                         level_dbfs, gst_audio_format_to_string(layout->format), peak_s16,
                         LIBRARY_DEFAULT_ZERO_THRESHOLD, quietest_dbfs));
}

/* Runs at the first negotiation and again whenever the caps change. All the checks that can refuse
   the caps come before the element's own rate, frame size and timing change, so a refusal leaves
   those as they were. */
static gboolean gst_adm_test_src_set_caps(GstBaseSrc *src, GstCaps *caps)
{
    GstAdmTestSrc *self = GST_ADM_TEST_SRC(src);
    AdmRawLayout layout;
    if (!adm_layout_from_caps(caps, &layout)) {
        GST_WARNING_OBJECT(self, "cannot make %" GST_PTR_FORMAT ": wants a rate, channels and one of %s",
                           (gpointer)caps, adm_formats_text());
        return FALSE;
    }
    const gint rate_hz = layout.rate_hz;
    const gsize frame_bytes = layout.frame_bytes;
    const gsize frames_per_buffer = (gsize)self->stream_frames_per_buffer;
    /* The blocksize is a guint, so the product must fit in one. Dividing the limit avoids
       overflowing the product itself: with 1048576 frames per buffer the quotient is 4095, and a
       frame of 4096 bytes is refused. */
    if (frame_bytes > G_MAXUINT / frames_per_buffer) {
        GST_WARNING_OBJECT(self, "cannot make %" GST_PTR_FORMAT ": %" G_GSIZE_FORMAT " frames of %" G_GSIZE_FORMAT
                           " bytes do not fit in one buffer", (gpointer)caps, frames_per_buffer, frame_bytes);
        return FALSE;
    }
    if (!adm_signal_set_output(self->signal, (guint32)rate_hz, (guint32)layout.channels, layout.code,
                               frames_per_buffer)) {
        GST_WARNING_OBJECT(self, "cannot make %" GST_PTR_FORMAT ": out of memory", (gpointer)caps);
        return FALSE;
    }
    /* A change of format or channels alone skips this, and the frame count simply runs on. */
    if (self->rate_hz != 0 && rate_hz != self->rate_hz) {
        /* The timestamps go on from where the old rate left them. */
        self->rate_start_ns = stream_ns(self, self->frames_at_rate);
        self->frames_at_rate = 0;
        self->discont = TRUE;
    }
    self->rate_hz = rate_hz;
    self->frame_bytes = frame_bytes;
    warn_if_too_quiet(self, &layout);
    /* The base class allocates buffers of this size for fill(), so each has room for exactly the
       frames the signal was prepared for. */
    gst_base_src_set_blocksize(src, (guint)(frame_bytes * frames_per_buffer));
    const GstClockTime latency_ns = gst_util_uint64_scale_int_round(frames_per_buffer, GST_SECOND, rate_hz);
    GST_OBJECT_LOCK(self);
    /* Swapped under the lock, but the message below is posted after it is released, since posting
       takes the object lock itself. */
    const GstClockTime old_latency_ns = self->latency_ns;
    self->latency_ns = latency_ns;
    GST_OBJECT_UNLOCK(self);
    /* At the first negotiation the old value is invalid and no message is needed: the pipeline has
       no earlier figure to correct. */
    if (GST_CLOCK_TIME_IS_VALID(old_latency_ns) && old_latency_ns != latency_ns) {
        /* A new rate makes the buffers another length: the pipeline sets its latency again. */
        gst_element_post_message(GST_ELEMENT(self), gst_message_new_latency(GST_OBJECT(self)));
    }
    GST_DEBUG_OBJECT(self, "making %" GST_PTR_FORMAT " in buffers of %" G_GSIZE_FORMAT " frames", (gpointer)caps,
                     frames_per_buffer);
    return TRUE;
}

/* A live source's buffer holds one buffer's worth of audio before it goes out. */
static gboolean gst_adm_test_src_query(GstBaseSrc *src, GstQuery *query)
{
    GstAdmTestSrc *self = GST_ADM_TEST_SRC(src);
    if (GST_QUERY_TYPE(query) != GST_QUERY_LATENCY) {
        return GST_BASE_SRC_CLASS(gst_adm_test_src_parent_class)->query(src, query);
    }
    GST_OBJECT_LOCK(self);
    const GstClockTime latency_ns = self->latency_ns;
    GST_OBJECT_UNLOCK(self);
    if (!GST_CLOCK_TIME_IS_VALID(latency_ns)) {
        return FALSE; /* not negotiated yet */
    }
    const gboolean live = gst_base_src_is_live(src);
    /* Live, the minimum is one buffer, about 21.3 ms for 1024 frames at 48000 Hz; otherwise it is
       0. GST_CLOCK_TIME_NONE as the maximum sets no upper limit. */
    gst_query_set_latency(query, live, live ? latency_ns : 0, GST_CLOCK_TIME_NONE);
    return TRUE;
}

/* Live, each buffer goes out when the pipeline's clock reaches its timestamp. */
static void gst_adm_test_src_get_times(GstBaseSrc *src, GstBuffer *buffer, GstClockTime *start, GstClockTime *end)
{
    *start = GST_CLOCK_TIME_NONE;
    *end = GST_CLOCK_TIME_NONE;
    /* When not live, both times stay invalid and the base class pushes the buffer without waiting
       on the clock. */
    if (gst_base_src_is_live(src)) {
        *start = GST_BUFFER_PTS(buffer);
        *end = *start + GST_BUFFER_DURATION(buffer);
    }
}

/* The signal is rendered forward from its start and timestamps follow the frame count, so there is
   no position to jump to. */
static gboolean gst_adm_test_src_is_seekable(GstBaseSrc *src)
{
    (void)src;
    return FALSE;
}

/* Renders the next stretch of the signal into a buffer the base class has allocated, then stamps
   it. The position is kept in frames_at_rate and in the signal itself. */
static GstFlowReturn gst_adm_test_src_fill(GstBaseSrc *src, guint64 offset, guint size, GstBuffer *buffer)
{
    (void)offset; /* a stream, not a resource: its position is the frames made */
    (void)size;   /* the buffer's own size, the blocksize set with the caps */
    GstAdmTestSrc *self = GST_ADM_TEST_SRC(src);
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        GST_ELEMENT_ERROR(self, RESOURCE, WRITE, (NULL), ("cannot map %" GST_PTR_FORMAT " to write", (gpointer)buffer));
        return GST_FLOW_ERROR;
    }
    const gsize frames = map.size / self->frame_bytes;
    /* The signal is not asked for zero frames, so a result of 0 from it can mean nothing but the
       end. */
    const gsize made = frames > 0 ? adm_signal_render(self->signal, map.data, frames) : 0;
    gst_buffer_unmap(buffer, &map);
    /* Tested before made, which is 0 in this case as well; in the other order a buffer that is too
       small would pass for a normal end of stream. */
    if (frames == 0) {
        GST_ELEMENT_ERROR(self, RESOURCE, WRITE, (NULL),
                          ("%" GST_PTR_FORMAT " holds less than one frame", (gpointer)buffer));
        return GST_FLOW_ERROR;
    }
    if (made == 0) {
        GST_DEBUG_OBJECT(self, "one period after the last burst: the end");
        return GST_FLOW_EOS;
    }
    /* The last buffer may be partly filled. It is cut to what was rendered so that the unwritten
       rest is not played: 300 frames of S16LE stereo leave 1200 bytes. */
    if (made < frames) {
        gst_buffer_set_size(buffer, (gssize)(made * self->frame_bytes));
    }
    GST_BUFFER_PTS(buffer) = stream_ns(self, self->frames_at_rate);
    GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
    /* The difference of two rounded times, not a rounded length, so each buffer ends exactly where
       the next begins. With 1024 frames at 48000 Hz the first lasts 21333333 ns and the second
       21333334 ns. */
    GST_BUFFER_DURATION(buffer) = stream_ns(self, self->frames_at_rate + made) - GST_BUFFER_PTS(buffer);
    /* Offsets count frames since the last change of rate, so they go back to 0 there while the
       timestamps continue. */
    GST_BUFFER_OFFSET(buffer) = self->frames_at_rate;
    GST_BUFFER_OFFSET_END(buffer) = self->frames_at_rate + made;
    if (self->discont) {
        GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
        self->discont = FALSE;
    }
    /* Comes last because the timestamp, duration and offsets above all need the count from before
       this buffer. */
    self->frames_at_rate += made;
    return GST_FLOW_OK;
}

static void gst_adm_test_src_finalize(GObject *object)
{
    GstAdmTestSrc *self = GST_ADM_TEST_SRC(object);
    /* Does nothing after a normal stop(), which has already cleared the pointer. */
    g_clear_pointer(&self->signal, adm_signal_free);
    G_OBJECT_CLASS(gst_adm_test_src_parent_class)->finalize(object);
}

static void gst_adm_test_src_class_init(GstAdmTestSrcClass *klass)
{
    GObjectClass *object_class = G_OBJECT_CLASS(klass);
    GstElementClass *element_class = GST_ELEMENT_CLASS(klass);
    GstBaseSrcClass *src_class = GST_BASE_SRC_CLASS(klass);

    GST_DEBUG_CATEGORY_INIT(adm_test_src_debug, "admtestsrc", 0, "audio delay measurement test signal");

    object_class->set_property = gst_adm_test_src_set_property;
    object_class->get_property = gst_adm_test_src_get_property;
    object_class->finalize = gst_adm_test_src_finalize;

    /* Defaults and limits come from the signal library, so the properties accept the ranges it
       states and need no second set of numbers here. */
    const AdmSignalOptions defaults = adm_signal_default_options();
    const AdmSignalRange period_ms = adm_signal_period_range_ms();
    const AdmSignalRange spread_ms = adm_signal_spread_range_ms();
    const AdmSignalRange level_dbfs = adm_signal_level_range_dbfs();
    /* The schedule is laid out when the stream starts. */
    const GParamFlags flags = G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_READY;
    g_object_class_install_property(
        object_class, PROP_PERIOD,
        g_param_spec_double("period", "Period (ms)",
                            "Interval between burst onsets in ms; the first burst comes one period after the start",
                            period_ms.lowest, period_ms.highest, defaults.period_ms, flags));
    g_object_class_install_property(
        object_class, PROP_NUM_BURSTS,
        g_param_spec_uint("num-bursts", "Number of bursts",
                          "Bursts to make; the stream ends one period after the last one's onset, so that every "
                          "burst is reported downstream. 0: without end",
                          0, G_MAXUINT, (guint)defaults.bursts, flags));
    g_object_class_install_property(object_class, PROP_SHAPE,
                                    g_param_spec_enum("shape", "Shape", "Waveform of each burst",
                                                      GST_TYPE_ADM_TEST_SRC_SHAPE, defaults.shape, flags));
    g_object_class_install_property(object_class, PROP_LEVEL,
                                    g_param_spec_double("level", "Level (dBFS)", "Peak level of each burst in dBFS",
                                                        level_dbfs.lowest, level_dbfs.highest, defaults.level_dbfs,
                                                        flags));
    /* A 64-bit property, so that it holds every 32-bit seed and still has -1 free to mean no
       pattern. */
    g_object_class_install_property(
        object_class, PROP_PATTERN,
        g_param_spec_int64("pattern", "Pattern seed",
                           "Seed of a sequence of intervals, each period - spread to period + spread whole ms, so "
                           "that bursts are told apart by their spacing (admtool signal --pattern); -1: every "
                           "interval one period",
                           -1, G_MAXUINT32, defaults.pattern_seed, flags));
    g_object_class_install_property(
        object_class, PROP_SPREAD,
        g_param_spec_double("spread", "Spread (ms)", "Half-width of the pattern's intervals in ms", spread_ms.lowest,
                            spread_ms.highest, defaults.spread_ms, flags));
    /* The lower limit of 1 is what keeps the division in set_caps() from dividing by zero. */
    g_object_class_install_property(
        object_class, PROP_SAMPLES_PER_BUFFER,
        g_param_spec_int("samplesperbuffer", "Frames per buffer",
                         "Frames in each buffer (one sample of every channel each); a live source's latency is one "
                         "buffer",
                         1, MAX_FRAMES_PER_BUFFER, DEFAULT_FRAMES_PER_BUFFER, flags));
    /* The default TRUE has to agree with the gst_base_src_set_live() call in init, which is what
       actually sets the mode. */
    g_object_class_install_property(
        object_class, PROP_IS_LIVE,
        g_param_spec_boolean("is-live", "Live",
                             "Push each buffer when the pipeline's clock reaches its timestamp, as a capture device "
                             "would; false: as fast as downstream takes them",
                             TRUE, flags));

    GstCaps *caps = adm_raw_caps();
    gst_element_class_add_pad_template(element_class, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, caps));
    /* The pad template holds its own reference to the caps, so this one is released. */
    gst_caps_unref(caps);
    gst_element_class_set_static_metadata(
        element_class, "Audio delay measurement test signal", "Source/Audio",
        "Makes the test signal of libVemoADM (the bursts admtool signal writes: silence with a burst every period) "
        "for admprobe to find at each stage of a pipeline",
        "VemoADM developers");
    /* Lists the enum in the plugin's documentation, as it is the type of a public property. */
    gst_type_mark_as_plugin_api(GST_TYPE_ADM_TEST_SRC_SHAPE, 0);

    /* With fill set and create left alone, the base class allocates, times and pushes the buffers,
       and this element just writes their content. */
    src_class->start = GST_DEBUG_FUNCPTR(gst_adm_test_src_start);
    src_class->stop = GST_DEBUG_FUNCPTR(gst_adm_test_src_stop);
    src_class->fixate = GST_DEBUG_FUNCPTR(gst_adm_test_src_fixate);
    src_class->set_caps = GST_DEBUG_FUNCPTR(gst_adm_test_src_set_caps);
    src_class->query = GST_DEBUG_FUNCPTR(gst_adm_test_src_query);
    src_class->get_times = GST_DEBUG_FUNCPTR(gst_adm_test_src_get_times);
    src_class->is_seekable = GST_DEBUG_FUNCPTR(gst_adm_test_src_is_seekable);
    src_class->fill = GST_DEBUG_FUNCPTR(gst_adm_test_src_fill);
}

/* Gives a new element the same values that class_init() declares as property defaults; GObject
   does not apply those by itself for these properties. */
static void gst_adm_test_src_init(GstAdmTestSrc *self)
{
    self->options = adm_signal_default_options();
    self->frames_per_buffer = DEFAULT_FRAMES_PER_BUFFER;
    /* Set explicitly because the zeroed memory of a new object would read as a valid latency of 0. */
    self->latency_ns = GST_CLOCK_TIME_NONE;
    /* Timestamps are in nanoseconds, so the stream's segment must be in time and not in the base
       class's default, bytes. */
    gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_TIME);
    gst_base_src_set_live(GST_BASE_SRC(self), TRUE);
}
