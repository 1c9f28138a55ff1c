/*
 * Passes audio buffers through unchanged and, while enabled, hands them to the measuring library
 * under an io handle and a stage name. Property setters may run on any thread, so they only store
 * values and raise `settings_changed`; take_settings, called by start and then by the streaming
 * thread before a buffer, copies them into the active fields. set_caps prepares the feed for the
 * format, transform_ip uses it, and stop gives back the held handle and the feed's memory.
 */
#include "gstadmprobe.h"

#include "adm_format.h"
#include "adm_measurement_off.h"
#include "adm_probe_debug.h"
#include "adm_probe_feed.h"
#include "vemoadm/vemo_adm.h"

GST_DEBUG_CATEGORY(adm_probe_debug);

/* The property half is shared between threads through atomics and the object lock. The streaming
   half has no lock of its own, so a property setter must not touch it. */
struct _GstAdmProbe {
    GstBaseTransform parent;

    /* Properties. Set from any thread; the streaming thread takes them up at
     * its next buffer once `settings_changed` says so. */
    gint io_handle;        /* atomic */
    gint enabled;          /* atomic boolean */
    gchar *stage;          /* null: the element's name; guarded by the object lock */
    gpointer next_stage;   /* atomic: an owned copy of the stage to use from the next buffer */
    gint settings_changed; /* atomic boolean */

    /* The streaming side: set up by start() and set_caps(), used by the
     * streaming thread, released by stop(). */
    gchar *active_stage;
    /* Buffers go out under this handle, while held_handle is the one last held in the library. The
       two can differ, for example after the handle was changed with `enabled` false, or after a
       hold that failed. */
    gint32 active_handle;
    gboolean active_enabled;
    gboolean held; /* held_handle is held in the library while the element runs */
    gint32 held_handle;
    gboolean said_off; /* that measurement is off, since the element started */
    AdmProbeFeed feed;
};

/* GObject reserves property id 0, so PROP_0 makes the real ids start at 1. */
enum { PROP_0, PROP_IO_HANDLE, PROP_STAGE, PROP_ENABLED };

G_DEFINE_TYPE(GstAdmProbe, gst_adm_probe, GST_TYPE_BASE_TRANSFORM)
GST_ELEMENT_REGISTER_DEFINE(admprobe, "admprobe", GST_RANK_NONE, GST_TYPE_ADM_PROBE)

static gchar *effective_stage_locked(GstAdmProbe *self)
{
    /* A copy, because the stage or the element's name may change as soon as the lock is released.
       The caller holds the object lock and owns the result. */
    return g_strdup(self->stage != NULL ? self->stage : GST_OBJECT_NAME(self));
}

/* Takes ownership of `stage`. The atomic exchange gives each string exactly one owner: one that
   the streaming side has not taken yet comes back here and is freed. The pointer is stored before
   the flag is raised, so whoever sees the flag finds the string. */
static void publish_stage(GstAdmProbe *self, gchar *stage)
{
    g_free(g_atomic_pointer_exchange(&self->next_stage, stage));
    g_atomic_int_set(&self->settings_changed, TRUE);
}

/* Otherwise a run with measurement off would end without a detection line
 * and without a word why. Once a start. */
static void say_measurement_off(GstAdmProbe *self)
{
    if (self->said_off) {
        return;
    }
    self->said_off = TRUE;
    gchar text[512];
    /* Posts a warning on the bus, where the application can see it; unlike an element error it
       does not end the stream. */
    GST_ELEMENT_WARNING(self, LIBRARY, SETTINGS, ("Measurement is off: audio.latencymeas.debug is not 1"), ("%s",
                        adm_measurement_off_text(text, sizeof text)));
}

/* The library keeps which io handles the process's probes feed, for every
 * host plugin loaded in it: a handle's detectors go with its last probe,
 * whichever host that probe belongs to. The new handle is held before the
 * old one is released, so that measurement never goes off between them. */
static void hold_handle(GstAdmProbe *self, gint32 handle)
{
    /* Below zero the handle is not held, and the early return keeps the previous one with `held`
       and held_handle still true to it. Zero means held, but with measurement off. */
    const int on = ADMHoldHandle(handle);
    if (on < 0) {
        GST_WARNING_OBJECT(self, "cannot hold io handle %d in the library (out of memory, or the library is being "
                           "unloaded); tried again at the next change of a property", handle);
        return;
    }
    /* Going from handle 3 to 5 holds 5 first and then releases 3. The caller comes here only for a
       handle not yet held, so each hold is matched by one release. */
    if (self->held) {
        ADMReleaseHandle(self->held_handle);
    }
    self->held = TRUE;
    self->held_handle = handle;
    if (on == 0) {
        say_measurement_off(self);
    }
}

static void release_handle(GstAdmProbe *self)
{
    /* `held` makes a second call harmless, as well as a stop after a run in which nothing was
       held. */
    if (self->held) {
        ADMReleaseHandle(self->held_handle);
        self->held = FALSE;
    }
}

/* Streaming side: what the properties say from now on. */
static void take_settings(GstAdmProbe *self)
{
    /* Cleared before the values are read: a setter that writes during the reads raises the flag
       again, and the next buffer takes its value up. Cleared at the end, the flag could swallow
       such a change. */
    g_atomic_int_set(&self->settings_changed, FALSE);
    gchar *stage = g_atomic_pointer_exchange(&self->next_stage, NULL);
    /* Null means that no new stage was published since the last call, so the active one stays. */
    if (stage != NULL) {
        g_free(self->active_stage);
        self->active_stage = stage;
    }
    self->active_handle = g_atomic_int_get(&self->io_handle);
    self->active_enabled = g_atomic_int_get(&self->enabled);
    /* Disabling does not release the handle: it stays held until another one replaces it or the
       element stops. After a failed hold the condition remains true, which is what makes the next
       property change try again. */
    if (self->active_enabled && (!self->held || self->held_handle != self->active_handle)) {
        hold_handle(self, self->active_handle);
    }
}

static void gst_adm_probe_set_property(GObject *object, guint prop_id, const GValue *value, GParamSpec *pspec)
{
    GstAdmProbe *self = GST_ADM_PROBE(object);
    switch (prop_id) {
    case PROP_IO_HANDLE:
        g_atomic_int_set(&self->io_handle, g_value_get_int(value));
        g_atomic_int_set(&self->settings_changed, TRUE);
        break;
    case PROP_ENABLED:
        g_atomic_int_set(&self->enabled, g_value_get_boolean(value));
        g_atomic_int_set(&self->settings_changed, TRUE);
        break;
    case PROP_STAGE: {
        GST_OBJECT_LOCK(self);
        g_free(self->stage);
        self->stage = g_value_dup_string(value);
        /* A null stage is resolved to the element's name now, under the lock. A later rename
           reaches the streaming side at the next start or the next setting of the stage. */
        gchar *stage = effective_stage_locked(self);
        GST_OBJECT_UNLOCK(self);
        publish_stage(self, stage);
        break;
    }
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec);
        break;
    }
}

static void gst_adm_probe_get_property(GObject *object, guint prop_id, GValue *value, GParamSpec *pspec)
{
    GstAdmProbe *self = GST_ADM_PROBE(object);
    switch (prop_id) {
    case PROP_IO_HANDLE:
        g_value_set_int(value, g_atomic_int_get(&self->io_handle));
        break;
    case PROP_ENABLED:
        g_value_set_boolean(value, g_atomic_int_get(&self->enabled));
        break;
    case PROP_STAGE:
        GST_OBJECT_LOCK(self);
        /* Reads back the element's name when no stage is set. The value takes over the copy, so it
           is not freed here. */
        g_value_take_string(value, effective_stage_locked(self));
        GST_OBJECT_UNLOCK(self);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec);
        break;
    }
}

static gboolean gst_adm_probe_start(GstBaseTransform *trans)
{
    GstAdmProbe *self = GST_ADM_PROBE(trans);
    GST_OBJECT_LOCK(self);
    gchar *stage = effective_stage_locked(self);
    GST_OBJECT_UNLOCK(self);
    /* stop() dropped active_stage, so each start publishes the stage afresh, whether or not the
       property was set since. */
    publish_stage(self, stage);
    self->said_off = FALSE;
    /* Applied here and not left to the first buffer, so that the handle is held, and a warning
       that measurement is off is posted, before audio flows. */
    take_settings(self);
    return TRUE;
}

/* Undoes what start() and set_caps() set up. The properties keep their values, so a restarted
   element measures under the same handle and stage, and new caps have to fill the feed again. */
static gboolean gst_adm_probe_stop(GstBaseTransform *trans)
{
    GstAdmProbe *self = GST_ADM_PROBE(trans);
    release_handle(self);
    adm_probe_feed_clear(&self->feed);
    g_clear_pointer(&self->active_stage, g_free);
    return TRUE;
}

/* A query has no side effect: why caps were refused goes to the debug log
 * only, and the peer that offered them fails with not-negotiated. */
static gboolean gst_adm_probe_accept_caps(GstBaseTransform *trans, GstPadDirection direction, GstCaps *caps)
{
    /* The decision is the parent class's alone; this override only adds the reason to the log. */
    const gboolean accepted =
        GST_BASE_TRANSFORM_CLASS(gst_adm_probe_parent_class)->accept_caps(trans, direction, caps);
    if (!accepted && direction == GST_PAD_SINK) {
        GST_INFO_OBJECT(trans, "refused %" GST_PTR_FORMAT ": admprobe takes interleaved audio/x-raw in %s only",
                        (gpointer)caps, adm_formats_text());
    }
    return accepted;
}

static gboolean gst_adm_probe_set_caps(GstBaseTransform *trans, GstCaps *incaps, GstCaps *outcaps)
{
    (void)outcaps; /* the same caps: the element is passthrough */
    GstAdmProbe *self = GST_ADM_PROBE(trans);
    if (!adm_probe_feed_set_caps(&self->feed, GST_OBJECT(self), incaps)) {
        return FALSE;
    }
    /* A frame over the library's limit is no reason to refuse the caps: the audio still flows,
       with a warning, and the feed skips each buffer while `measured` is FALSE. */
    if (!self->feed.measured) {
        GST_ELEMENT_WARNING(self, STREAM, FORMAT, ("frames too large to measure"),
                            ("one frame holds %" G_GSIZE_FORMAT " bytes, more than the %d the library takes; "
                             "buffers pass unmeasured",
                             self->feed.frame_bytes, ADM_MAX_BUFFER_BYTES));
    }
    return TRUE;
}

static GstFlowReturn gst_adm_probe_transform_ip(GstBaseTransform *trans, GstBuffer *buffer)
{
    GstAdmProbe *self = GST_ADM_PROBE(trans);
    /* Without a change this costs one atomic read a buffer. Changes are taken up on this thread,
       between buffers, so the active stage is not freed while the library call below uses it. */
    if (g_atomic_int_get(&self->settings_changed)) {
        take_settings(self);
    }
    if (self->active_enabled) {
        adm_probe_feed_buffer(&self->feed, GST_OBJECT(self), self->active_handle, self->active_stage, buffer);
    }
    /* OK whatever became of the measurement: a buffer that could not be read must not stop the
       pipeline. */
    return GST_FLOW_OK;
}

static void gst_adm_probe_finalize(GObject *object)
{
    GstAdmProbe *self = GST_ADM_PROBE(object);
    g_free(self->stage);
    /* A stage set after the last buffer may still be waiting here with nobody left to take it. */
    g_free(g_atomic_pointer_exchange(&self->next_stage, NULL));
    g_free(self->active_stage);
    adm_probe_feed_clear(&self->feed);
    G_OBJECT_CLASS(gst_adm_probe_parent_class)->finalize(object);
}

static void gst_adm_probe_class_init(GstAdmProbeClass *klass)
{
    GObjectClass *object_class = G_OBJECT_CLASS(klass);
    GstElementClass *element_class = GST_ELEMENT_CLASS(klass);
    GstBaseTransformClass *trans_class = GST_BASE_TRANSFORM_CLASS(klass);

    /* Runs before any instance exists, so the category is ready for every log call in the element
       and its feed. */
    GST_DEBUG_CATEGORY_INIT(adm_probe_debug, "admprobe", 0, "audio delay measurement probe");

    object_class->set_property = gst_adm_probe_set_property;
    object_class->get_property = gst_adm_probe_get_property;
    object_class->finalize = gst_adm_probe_finalize;

    /* The static strings flag makes GObject keep pointers to the texts below instead of copies, so
       they must remain literals or otherwise outlive the class. */
    const GParamFlags flags = G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_PLAYING;
    g_object_class_install_property(
        object_class, PROP_IO_HANDLE,
        g_param_spec_int("io-handle", "IO handle",
                         "Stream the buffers belong to; probes of one stream share it. A change while playing "
                         "applies from the next buffer, and the old handle's detectors go then, unless another "
                         "running probe feeds it",
                         G_MININT32, G_MAXINT32, 0, flags));
    g_object_class_install_property(
        object_class, PROP_STAGE,
        g_param_spec_string("stage", "Stage",
                            "Name of this point of the stream in the detection lines (null: the element's "
                            "name). A change while playing applies from the next buffer, and the old stage's "
                            "detector stays until the element stops",
                            NULL, flags));
    g_object_class_install_property(
        object_class, PROP_ENABLED,
        g_param_spec_boolean("enabled", "Enabled",
                             "Hand buffers to the library; false makes the element a plain passthrough that "
                             "calls nothing",
                             TRUE, flags));

    /* Both templates share these caps and take their own references, so the one made here is
       dropped afterwards. */
    GstCaps *caps = adm_raw_caps();
    gst_element_class_add_pad_template(element_class, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, caps));
    gst_element_class_add_pad_template(element_class, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, caps));
    gst_caps_unref(caps);
    gst_element_class_set_static_metadata(
        element_class, "Audio delay measurement probe", "Filter/Analyzer/Audio",
        "Hands every buffer, unchanged, to libVemoADM as an audio host does; the library logs the time of "
        "day of each test burst's peak at this stage, and two stages' lines give the delay between them. "
        "Measurement is on while the system parameter audio.latencymeas.debug is 1 when the element starts: on a "
        "development host, the line audio.latencymeas.debug=1 in a file named by the environment variable "
        "ADM_PROPERTY_FILE; the lines go to stderr, or to the file ADM_LOG_FILE names",
        "VemoADM developers");

    trans_class->passthrough_on_same_caps = TRUE;
    /* In passthrough the base class calls transform_ip only while this is set; without it no
       buffer would reach the library. */
    trans_class->transform_ip_on_passthrough = TRUE;
    trans_class->start = GST_DEBUG_FUNCPTR(gst_adm_probe_start);
    trans_class->stop = GST_DEBUG_FUNCPTR(gst_adm_probe_stop);
    trans_class->set_caps = GST_DEBUG_FUNCPTR(gst_adm_probe_set_caps);
    trans_class->accept_caps = GST_DEBUG_FUNCPTR(gst_adm_probe_accept_caps);
    trans_class->transform_ip = GST_DEBUG_FUNCPTR(gst_adm_probe_transform_ip);
}

static void gst_adm_probe_init(GstAdmProbe *self)
{
    /* GObject zeroes the instance, which already gives handle 0 and a null stage. This must agree
       with the default TRUE in the property's spec. */
    self->enabled = TRUE;
    gst_base_transform_set_in_place(GST_BASE_TRANSFORM(self), TRUE);
    /* Downstream gets the very buffer that came in, which others may share and which need not be
       writable, so transform_ip may read it but not change it. */
    gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(self), TRUE);
}
