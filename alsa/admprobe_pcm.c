/* The ALSA PCM type admprobe: an external filter plugin that passes the
 * audio on to its slave unchanged and hands every transfer to libVemoADM,
 * at the stage and io handle of its definition. */
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <errno.h>
#include <stdalign.h>
#include <stdbool.h>
#include <stdlib.h>
#include <string.h>

#include "adm_measurement_off.h"
#include "cache_line.h"
#include "admprobe_config.h"
#include "admprobe_format.h"
#include "admprobe_meter.h"
#include "admprobe_opening.h"
#include "admprobe_pairs.h"

typedef struct AdmProbe {
    /* Read by the audio thread at every transfer: the probe keeps cache
     * lines of its own, apart from what other probes' threads write. */
    alignas(VEMO_ADM_CACHE_LINE_BYTES) snd_pcm_extplug_t ext;
    char *name; /* the PCM's, for messages */
    char *stage;
    int32_t io_handle;
    bool held;     /* io_handle is held in the library from the first set-up to the close */
    bool said_off; /* that measurement is off: once per PCM */
    AdmProbePair pair; /* listed from the first set-up to the close */
    AdmProbeMeter meter;
} AdmProbe;

static AdmProbe *probe_of(snd_pcm_extplug_t *ext) { return ext->private_data; }

static void probe_free(AdmProbe *probe)
{
    admprobe_pairs_leave(&probe->pair);
    admprobe_meter_release(&probe->meter);
    free(probe->name);
    free(probe->stage);
    free(probe);
}

static snd_pcm_sframes_t admprobe_transfer(snd_pcm_extplug_t *ext, const snd_pcm_channel_area_t *dst_areas,
                                           snd_pcm_uframes_t dst_offset, const snd_pcm_channel_area_t *src_areas,
                                           snd_pcm_uframes_t src_offset, snd_pcm_uframes_t size)
{
    AdmProbe *probe = probe_of(ext);
    const int err = snd_pcm_areas_copy(dst_areas, dst_offset, src_areas, src_offset, ext->channels, size, ext->format);
    if (err < 0) {
        return err;
    }
    /* The program's side: its own memory, where the slave's may be a
     * device's. */
    if (ext->stream == SND_PCM_STREAM_PLAYBACK) {
        admprobe_meter_measure(&probe->meter, probe->io_handle, probe->stage, src_areas, src_offset, size);
    } else {
        admprobe_meter_measure(&probe->meter, probe->io_handle, probe->stage, dst_areas, dst_offset, size);
    }
    return (snd_pcm_sframes_t)size;
}

/* The library keeps which io handles the process's probes feed, for every
 * host plugin loaded in it: a handle's detectors go with its last probe,
 * whichever host that probe belongs to. */
static void hold_handle(AdmProbe *probe)
{
    if (probe->held) {
        return;
    }
    const int on = ADMHoldHandle(probe->io_handle);
    if (on < 0) {
        SNDERR("admprobe PCM %s: out of memory; the audio passes unmeasured", probe->name);
        admprobe_meter_release(&probe->meter);
        return;
    }
    probe->held = true;
    if (admprobe_pairs_join(&probe->pair)) {
        SNDERR("admprobe PCM %s: warning: another admprobe PCM of this process feeds handle %d, stage %s, too: the "
               "two streams would be taken for one; give each probe a stage of its own (a probe defined inline "
               "takes the stage admprobe unless given one)",
               probe->name, probe->io_handle, probe->stage);
    }
    /* Otherwise a run with measurement off would end without a detection
     * line and without a word why. */
    if (on == 0 && !probe->said_off) {
        probe->said_off = true;
        char text[512];
        SNDERR("admprobe PCM %s: %s", probe->name, adm_measurement_off_text(text, sizeof text));
    }
}

static int admprobe_hw_params(snd_pcm_extplug_t *ext, snd_pcm_hw_params_t *params)
{
    AdmProbe *probe = probe_of(ext);
    /* Measurement never stops the audio: what cannot be measured passes. */
    snd_pcm_access_t access = SND_PCM_ACCESS_RW_INTERLEAVED;
    snd_pcm_uframes_t buffer_frames = 0;
    int err = snd_pcm_hw_params_get_access(params, &access);
    if (err == 0) {
        err = snd_pcm_hw_params_get_buffer_size(params, &buffer_frames);
    }
    if (err == 0) {
        err = admprobe_meter_setup(&probe->meter, ext->format, ext->channels, ext->rate, access, buffer_frames);
    }
    if (err < 0) {
        SNDERR("admprobe PCM %s: cannot measure %s: %s; the audio passes unmeasured", probe->name,
               snd_pcm_format_name(ext->format), snd_strerror(err));
        return 0;
    }
    if (!probe->meter.measured) {
        SNDERR("admprobe PCM %s: warning: a frame of %u channels holds %zu bytes, more than the %d the library "
               "takes; the audio passes unmeasured",
               probe->name, ext->channels, probe->meter.frame_bytes, ADM_MAX_BUFFER_BYTES);
        return 0;
    }
    hold_handle(probe);
    return 0;
}

/* alsa-lib frees a set-up PCM before it sets it up again and before it
 * closes it: the one place where a stream's transfers are all in. */
static int admprobe_hw_free(snd_pcm_extplug_t *ext)
{
    AdmProbe *probe = probe_of(ext);
    admprobe_meter_release(&probe->meter);
    return 0;
}

static int admprobe_close(snd_pcm_extplug_t *ext)
{
    AdmProbe *probe = probe_of(ext);
    if (probe->held) {
        ADMReleaseHandle(probe->io_handle);
    }
    probe_free(probe);
    return 0;
}

static const snd_pcm_extplug_callback_t admprobe_callbacks = {
    .transfer = admprobe_transfer,
    .close = admprobe_close,
    .hw_params = admprobe_hw_params,
    .hw_free = admprobe_hw_free,
};

static AdmProbe *probe_new(const char *name, const AdmProbeConfig *config)
{
    AdmProbe *probe = aligned_alloc(alignof(AdmProbe), sizeof(AdmProbe));
    if (probe == NULL) {
        return NULL;
    }
    memset(probe, 0, sizeof *probe);
    probe->name = strdup(name);
    probe->stage = strdup(config->stage);
    probe->io_handle = config->io_handle;
    probe->pair = (AdmProbePair){.io_handle = config->io_handle, .stage = probe->stage};
    if (probe->name == NULL || probe->stage == NULL) {
        probe_free(probe);
        return NULL;
    }
    probe->ext.version = SND_PCM_EXTPLUG_VERSION;
    probe->ext.name = "VemoADM delay measurement probe";
    probe->ext.callback = &admprobe_callbacks;
    probe->ext.private_data = probe;
    return probe;
}

/* The probe neither converts nor remaps: the slave gets the program's
 * format and channels, and only formats the library reads pass. */
static int constrain(snd_pcm_extplug_t *ext)
{
    int err = admprobe_format_constrain(ext);
    if (err == 0) {
        err = snd_pcm_extplug_set_param_link(ext, SND_PCM_EXTPLUG_HW_FORMAT, 1);
    }
    if (err == 0) {
        err = snd_pcm_extplug_set_param_link(ext, SND_PCM_EXTPLUG_HW_CHANNELS, 1);
    }
    return err;
}

/* Names the slave and, unless the definition itself is at fault (a loop,
 * or a key the slave's own message names), what to do: a slave that is not
 * there, as "default" is not on a machine without a sound card or sound
 * server, gives No such file or directory, Host is down and the like. */
static void say_slave_not_opened(const char *pcm_name, snd_config_t *slave, int err)
{
    char slave_text[256];
    admprobe_config_slave_text(slave, slave_text, sizeof slave_text);
    if (err == -ELOOP || err == -EINVAL) {
        SNDERR("admprobe PCM %s: cannot open its %s: %s", pcm_name, slave_text, snd_strerror(err));
        return;
    }
    SNDERR("admprobe PCM %s: cannot open its %s: %s; name a PCM that opens here (aplay -L lists them; without a "
           "sound card or sound server, \"default\" and the hw PCMs have nothing to open)",
           pcm_name, slave_text, snd_strerror(err));
}

#pragma GCC visibility push(default)

SND_PCM_PLUGIN_DEFINE_FUNC(admprobe)
{
    /* A PCM defined inline as another's slave may have no name. */
    const char *pcm_name = name != NULL ? name : "admprobe";
    AdmProbeConfig config;
    int err = admprobe_config_read(pcm_name, conf, &config);
    if (err < 0) {
        return err;
    }
    AdmProbe *probe = probe_new(pcm_name, &config);
    if (probe == NULL) {
        SNDERR("admprobe PCM %s: out of memory", pcm_name);
        return -ENOMEM;
    }
    AdmProbeOpening opening;
    err = admprobe_opening_enter(&opening, name);
    if (err == -ELOOP) {
        SNDERR("admprobe PCM %s: its slave.pcm leads back to %s, a loop that cannot be opened", pcm_name, pcm_name);
    } else if (err < 0) {
        SNDERR("admprobe PCM %s: more than %d admprobe PCMs one behind another are refused: each one multiplies "
               "the time alsa-lib takes to set the chain up (about 1.6 times)",
               pcm_name, ADMPROBE_CHAIN_MAX_PROBES);
    }
    if (err < 0) {
        probe_free(probe);
        return err;
    }
    err = snd_pcm_extplug_create(&probe->ext, name, root, config.slave, stream, mode);
    admprobe_opening_leave(&opening);
    if (err < 0) {
        say_slave_not_opened(pcm_name, config.slave, err);
        probe_free(probe);
        return err;
    }
    err = constrain(&probe->ext);
    if (err < 0) {
        char formats[128];
        SNDERR("admprobe PCM %s: cannot set the formats %s: %s", pcm_name, admprobe_formats_text(formats, sizeof formats),
               snd_strerror(err));
        snd_pcm_extplug_delete(&probe->ext); /* closes the probe too */
        return err;
    }
    *pcmp = probe->ext.pcm;
    return 0;
}

/* The macro brings its own semicolon. */
#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wextra-semi"
#endif
SND_PCM_PLUGIN_SYMBOL(admprobe)
#ifdef __clang__
#pragma clang diagnostic pop
#endif

#pragma GCC visibility pop
