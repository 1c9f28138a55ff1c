/* The probe as an LV2 plugin, the module of the bundle vemoadm-probe.lv2:
 * urn:vemoadm:probe:mono and urn:vemoadm:probe:stereo, described in
 * lv2/vemoadm-probe.ttl (probe_instance.h says what an instance does). The
 * host's largest block comes through options (bufsz:maxBlockLength), the
 * messages go to its log (log:log) or else to stderr. */
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/core/lv2_util.h>
#include <lv2/log/log.h>
#include <lv2/log/logger.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "probe_instance.h"

#define MONO_URI "urn:vemoadm:probe:mono"
#define STEREO_URI "urn:vemoadm:probe:stereo"

/* What the host holds as its LV2_Handle. The probe keeps a pointer to this struct as its message
   context, so the struct has to outlive the probe. */
typedef struct {
    ProbeInstance *probe;
    LV2_Log_Logger logger;
} Lv2Probe;

static void say_in_log(void *context, const char *line)
{
    Lv2Probe *self = context;
    lv2_log_warning(&self->logger, "%s\n", line);
}

/* The host's bufsz:maxBlockLength, an atom:Int or atom:Long; 0 where it
 * gives none. */
static uint32_t max_block_frames(const LV2_Options_Option *options, LV2_URID_Map *map)
{
    if (options == NULL || map == NULL) {
        return 0;
    }
    /* URIDs are numbers the host hands out at run time, so the key and both types have to be
       mapped before any option can be compared with them. */
    const LV2_URID key = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
    const LV2_URID int_type = map->map(map->handle, LV2_ATOM__Int);
    const LV2_URID long_type = map->map(map->handle, LV2_ATOM__Long);
    /* The array ends at an entry whose key and value are both zero. Only an option set on the
       instance itself counts, not one that describes a port or another subject. */
    for (const LV2_Options_Option *o = options; o->key != 0 || o->value != NULL; ++o) {
        if (o->context != LV2_OPTIONS_INSTANCE || o->key != key || o->value == NULL) {
            continue;
        }
        int64_t frames = 0;
        if (o->type == int_type && o->size == sizeof(int32_t)) {
            int32_t value;
            memcpy(&value, o->value, sizeof value);
            frames = value;
        } else if (o->type == long_type && o->size == sizeof(int64_t)) {
            memcpy(&frames, o->value, sizeof frames);
        }
        /* The first matching option decides. An Int of 1024 gives 1024; a value of zero or less,
           one above UINT32_MAX, or another type or size gives 0, and a stereo probe then sets
           aside a second of audio instead. */
        return frames > 0 && frames <= UINT32_MAX ? (uint32_t)frames : 0;
    }
    return 0;
}

static LV2_Handle instantiate(const LV2_Descriptor *descriptor, double rate_hz, const char *bundle_path,
                              const LV2_Feature *const *features)
{
    (void)bundle_path;
    Lv2Probe *self = calloc(1, sizeof *self);
    if (self == NULL) {
        return NULL;
    }
    /* The host may leave out any of these features, and lv2_features_data then gives NULL. The
       logger is set up before probe_new because probe_new reports its own failures through it. */
    LV2_URID_Map *map = lv2_features_data(features, LV2_URID__map);
    lv2_log_logger_init(&self->logger, map, lv2_features_data(features, LV2_LOG__log));
    const ProbeSetup setup = {
        .name = descriptor->URI,
        .channels = strcmp(descriptor->URI, STEREO_URI) == 0 ? 2 : 1,
        .rate_hz = rate_hz,
        .max_block_frames = max_block_frames(lv2_features_data(features, LV2_OPTIONS__options), map),
        .say = say_in_log,
        .say_context = self,
    };
    self->probe = probe_new(&setup);
    if (self->probe == NULL) {
        free(self);
        return NULL;
    }
    return self;
}

static void connect_port(LV2_Handle instance, uint32_t port, void *data)
{
    probe_connect(((Lv2Probe *)instance)->probe, port, data);
}

static void activate(LV2_Handle instance) { probe_activate(((Lv2Probe *)instance)->probe); }

static void run(LV2_Handle instance, uint32_t frames) { probe_run(((Lv2Probe *)instance)->probe, frames); }

static void deactivate(LV2_Handle instance) { probe_deactivate(((Lv2Probe *)instance)->probe); }

static void cleanup(LV2_Handle instance)
{
    /* The probe goes first: probe_free may still report unmeasured blocks through self->logger,
       which would be gone if self were freed before it. */
    Lv2Probe *self = instance;
    probe_free(self->probe);
    free(self);
}

static const void *extension_data(const char *uri)
{
    (void)uri;
    return NULL;
}

static const LV2_Descriptor descriptors[] = {
    {MONO_URI, instantiate, connect_port, activate, run, deactivate, cleanup, extension_data},
    {STEREO_URI, instantiate, connect_port, activate, run, deactivate, cleanup, extension_data},
};

/* Hosts count the index up until they get NULL, here at 2, and pick a plugin by its URI. */
LV2_SYMBOL_EXPORT const LV2_Descriptor *lv2_descriptor(uint32_t index)
{
    return index < sizeof descriptors / sizeof descriptors[0] ? &descriptors[index] : NULL;
}
