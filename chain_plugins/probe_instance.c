/*
 * Runs one probe from creation to release: it passes audio through and hands each block it can
 * take to the measurement library. Activation takes a hold on an io handle and warms up the
 * detector. probe_run then measures the inputs before copying them to the outputs, reading both
 * control ports afresh for each measured block. Deactivation gives up the hold and reports blocks
 * that were too long. The `holding` flag ties these steps together: without a hold, audio still
 * passes but nothing is measured.
 */
#include "probe_instance.h"

#include <stdalign.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>

#include "adm_cache_aligned.h"
#include "adm_measurement_off.h"
#include "probe_audio.h"
#include "probe_controls.h"
#include "vemoadm/vemo_adm.h"

/* What the audio thread writes is kept off other threads' cache lines. */
struct ProbeInstance {
    /* The audio thread's: read and written by probe_run. */
    alignas(VEMO_ADM_CACHE_LINE_BYTES) const float *in[2];
    float *out[2];
    const float *handle_port;
    const float *stage_port;
    ADMAudioConfig config;
    uint32_t channels;
    int32_t stage_number;
    char stage[PROBE_STAGE_TEXT_BYTES];
    int32_t fed_handle; /* the handle of the last block measured */
    /* False from activation until the first block is measured; until then release_hold must not
       look at fed_handle. */
    bool fed;
    /* Stays NULL in a mono probe, which gives the library its input buffer directly. */
    float *frames;          /* a stereo block, interleaved: frames_capacity frames */
    size_t frames_capacity;
    uint64_t unmeasured_blocks; /* longer than frames_capacity */
    size_t longest_unmeasured_frames;

    /* The instantiation side's. */
    bool holding;
    /* Means something only while `holding` is true. */
    int32_t held_handle;
    const char *name;
    ProbeSay say;
    void *say_context;
};

/* Opens a pair's detector and sizes its working buffer: one step of the
 * library's analysis, in every frame size it takes. */
static const float silence[ADM_MAX_BUFFER_BYTES / sizeof(float)];

/* Said once in a process: every probe would say the same. */
static atomic_bool said_measurement_off;

#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
static void say(const ProbeInstance *probe, const char *format, ...)
{
    char line[512];
    int prefix = snprintf(line, sizeof line, "%s: ", probe->name);
    /* snprintf returns the length it wanted, not the length it wrote. A name of 600 characters
       would give 602, past the end of line; clamped to 511, it leaves vsnprintf one byte, enough
       for the NUL. */
    if (prefix < 0 || (size_t)prefix >= sizeof line) {
        prefix = (int)sizeof line - 1;
    }
    va_list args;
    va_start(args, format);
    (void)vsnprintf(line + prefix, sizeof line - (size_t)prefix, format, args);
    va_end(args);
    probe->say(probe->say_context, line);
}

/* Keeps the number beside its text so that measure can skip the formatting while the stage is
   unchanged. The longest text, "probe16777216", takes 14 bytes with its NUL. */
static void set_stage(ProbeInstance *probe, int32_t stage_number)
{
    probe->stage_number = stage_number;
    snprintf(probe->stage, sizeof probe->stage, PROBE_STAGE_PREFIX "%d", (int)stage_number);
}

static int32_t handle_value(const ProbeInstance *probe)
{
    return probe_control_integer(probe->handle_port, PROBE_HANDLE_DEFAULT, PROBE_HANDLE_MIN, PROBE_HANDLE_MAX);
}

static int32_t stage_value(const ProbeInstance *probe)
{
    return probe_control_integer(probe->stage_port, PROBE_STAGE_DEFAULT, PROBE_STAGE_MIN, PROBE_STAGE_MAX);
}

static size_t frame_bytes(const ProbeInstance *probe) { return probe->channels * sizeof(float); }

ProbeInstance *probe_new(const ProbeSetup *setup)
{
    /* Carries just enough for say to work before the real probe exists; it is later copied in as
       the probe's starting state, with all other fields zero. */
    ProbeInstance fallback = {.name = setup->name, .say = setup->say, .say_context = setup->say_context};
    /* A rate the library would refuse on every block. */
    if (!(setup->rate_hz >= 1.0 && setup->rate_hz <= (double)UINT32_MAX)) {
        /* The range test is written negated so that a NaN rate, for which each comparison is
           false, ends up here too. */
        say(&fallback, "cannot run at a sample rate of %g Hz", setup->rate_hz);
        return NULL;
    }
    ProbeInstance *probe = adm_cache_aligned_zeroed(sizeof *probe);
    if (probe == NULL) {
        say(&fallback, "out of memory");
        return NULL;
    }
    *probe = fallback;
    probe->channels = setup->channels;
    /* Rounds to the nearest whole rate: 44099.6 becomes 44100. */
    probe->config = (ADMAudioConfig){
        .channels = setup->channels, .sampleRate = (uint64_t)(setup->rate_hz + 0.5), .format = ADM_FORMAT_F32};
    set_stage(probe, PROBE_STAGE_DEFAULT);
    if (probe->channels > 1) {
        /* For stereo at 48000 Hz with no block size known, this sets aside 48000 frames of 8
           bytes, 384000 bytes in all. */
        probe->frames_capacity =
            setup->max_block_frames > 0 ? setup->max_block_frames : (size_t)probe->config.sampleRate;
        probe->frames = adm_cache_aligned_zeroed(probe->frames_capacity * frame_bytes(probe));
        if (probe->frames == NULL) {
            say(probe, "out of memory for blocks of %zu frames", probe->frames_capacity);
            free(probe);
            return NULL;
        }
    }
    return probe;
}

void probe_connect(ProbeInstance *probe, uint32_t port, void *data)
{
    /* With two channels, port 3 is out[3 - 2], the right output. Port numbers past Stage are
       ignored. */
    const uint32_t channels = probe->channels;
    if (port < channels) {
        probe->in[port] = data;
    } else if (port < 2 * channels) {
        probe->out[port - channels] = data;
    } else if (port == PROBE_PORT_HANDLE(channels)) {
        probe->handle_port = data;
    } else if (port == PROBE_PORT_STAGE(channels)) {
        probe->stage_port = data;
    }
}

static void release_hold(ProbeInstance *probe)
{
    /* The hold follows the handle fed last, whose detectors then go with
     * their last probe. */
    if (probe->fed && probe->fed_handle != probe->held_handle && ADMHoldHandle(probe->fed_handle) >= 0) {
        /* The new hold is already taken at this point, so the probe is never without one during
           the move. If taking it fails, only the old hold is released. */
        ADMReleaseHandle(probe->held_handle);
        probe->held_handle = probe->fed_handle;
    }
    ADMReleaseHandle(probe->held_handle);
    probe->holding = false;
}

void probe_activate(ProbeInstance *probe)
{
    if (probe->holding) {
        release_hold(probe); /* activated twice: the first one ends */
    }
    const int32_t handle = handle_value(probe);
    set_stage(probe, stage_value(probe));
    probe->fed = false;
    const int on = ADMHoldHandle(handle);
    if (on < 0) {
        say(probe, "cannot note that it feeds io handle %d (out of memory): its audio passes unmeasured",
            (int)handle);
        /* `holding` stays false, so probe_run skips measuring and deactivation has nothing to
           release. */
        return;
    }
    probe->holding = true;
    probe->held_handle = handle;
    /* Zero means the hold was taken but measurement is off. `holding` is already true, so the hold
       is still released later; only the warm-up is skipped. */
    if (on == 0) {
        if (!atomic_exchange(&said_measurement_off, true)) {
            char text[400];
            say(probe, "%s", adm_measurement_off_text(text, sizeof text));
        }
        return;
    }
    /* Rounds the library's limit down to whole frames, so that a stereo step never ends between
       left and right. */
    const uint64_t step_bytes = ADM_MAX_BUFFER_BYTES / frame_bytes(probe) * frame_bytes(probe);
    /* Two calls are needed: the first opens the pair's detector, the second sets it up for this
       format. */
    for (int i = 0; i < 2; ++i) {
        ADMDetectAnyLength(handle, probe->stage, &probe->config, silence, step_bytes);
    }
}

static bool connected(const ProbeInstance *probe)
{
    for (uint32_t c = 0; c < probe->channels; ++c) {
        if (probe->in[c] == NULL || probe->out[c] == NULL) {
            return false;
        }
    }
    return true;
}

static void measure(ProbeInstance *probe, size_t frames)
{
    const int32_t stage_number = stage_value(probe);
    if (stage_number != probe->stage_number) {
        set_stage(probe, stage_number);
    }
    const int32_t handle = handle_value(probe);
    const float *data = probe->in[0];
    if (probe->channels > 1) {
        if (frames > probe->frames_capacity) {
            ++probe->unmeasured_blocks;
            if (frames > probe->longest_unmeasured_frames) {
                probe->longest_unmeasured_frames = frames;
            }
            /* Returns before fed_handle is updated, so a block that was not measured cannot move
               the hold. */
            return;
        }
        probe_interleave_stereo(probe->in[0], probe->in[1], probe->frames, frames);
        data = probe->frames;
    }
    ADMDetectAnyLength(handle, probe->stage, &probe->config, data, (uint64_t)(frames * frame_bytes(probe)));
    probe->fed_handle = handle;
    probe->fed = true;
}

void probe_run(ProbeInstance *probe, size_t frames)
{
    /* An empty block, or one with any audio port unconnected, is neither measured nor copied; the
       outputs are left as they were. */
    if (frames == 0 || !connected(probe)) {
        return;
    }
    /* Before the outputs are written: they may be the inputs' buffers. */
    if (probe->holding && ADMIsEnabled()) {
        measure(probe, frames);
    }
    if (probe->channels > 1) {
        probe_pass_stereo(probe->in[0], probe->in[1], probe->out[0], probe->out[1], frames);
    } else {
        probe_pass_mono(probe->in[0], probe->out[0], frames);
    }
}

void probe_deactivate(ProbeInstance *probe)
{
    if (probe->holding) {
        release_hold(probe);
    }
    if (probe->unmeasured_blocks > 0) {
        say(probe,
            "%llu blocks of up to %zu frames were longer than the %zu frames set aside for them and passed "
            "unmeasured: run the host with blocks of at most %zu frames, or let it tell an LV2 probe its "
            "largest block (bufsz:maxBlockLength)",
            (unsigned long long)probe->unmeasured_blocks, probe->longest_unmeasured_frames,
            probe->frames_capacity, probe->frames_capacity);
        /* Cleared so that the next activation counts afresh and probe_free, which deactivates
           again, does not repeat the message. */
        probe->unmeasured_blocks = 0;
        probe->longest_unmeasured_frames = 0;
    }
}

void probe_free(ProbeInstance *probe)
{
    if (probe == NULL) {
        return;
    }
    /* Has to come before the frees, as it reads the probe's hold, counters and message target. */
    probe_deactivate(probe);
    free(probe->frames);
    free(probe);
}
