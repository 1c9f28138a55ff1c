/* vemoadm-pw-tap: a pw_filter whose input ports read the targets' audio,
 * handed to libVemoADM.so every cycle on the graph's real-time thread. */
#include <errno.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <pipewire/filter.h>
#include <pipewire/pipewire.h>
#include <spa/utils/result.h>

#include "adm_measurement_off.h"
#include "tap_cycle.h"
#include "tap_graph.h"
#include "tap_options.h"
#include "tap_record.h"
#include "vemoadm/vemo_adm.h"

#define PROGRAM "vemoadm-pw-tap"
/* PipeWire's own limit when the daemon does not say. */
#define DEFAULT_QUANTUM_LIMIT_FRAMES 8192
/* Goes whole into tv_nsec in run, so it must stay below 1000: 200 ms are 200000000 ns, and a
   timespec allows at most 999999999. */
#define RECORD_INTERVAL_MS 200
/* Only its whole seconds are used, as roundtrip divides by 1000 and sets no nanoseconds: 2000
   gives 2 s, and 2500 would give 2 s as well. */
#define ROUNDTRIP_LIMIT_MS 2000

/* Everything the program holds, starting zeroed so that end can be called after a failure at any
   stage. The real-time thread uses ports, buffers, port_count and cycle; these are set before the
   filter is connected and must stay in place until it is destroyed. */
typedef struct Tap {
    TapOptions options;
    struct pw_main_loop *loop;
    struct pw_context *context;
    struct pw_core *core;
    struct spa_hook core_listener;
    struct pw_registry *registry;
    TapGraph *graph;
    struct pw_filter *filter;
    struct spa_hook filter_listener;
    void **ports;          /* the filter's, one per slot */
    const float **buffers; /* the process callback's, one per slot */
    size_t port_count;
    TapCycle *cycle;
    uint32_t quantum_limit_frames;
    /* The number of the last sync asked for; on_core_done compares replies with it. */
    int roundtrip_seq;
    bool waiting_for_nodes;
    bool ending; /* SIGINT or SIGTERM */
    bool failed; /* PipeWire failed: exit status 1 */
    char **records; /* the line last written per stage */
    struct spa_source *record_timer;
    struct spa_source *roundtrip_timer;
} Tap;

static void say(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    (void)fprintf(stderr, PROGRAM ": ");
    (void)vfprintf(stderr, format, arguments);
    (void)fprintf(stderr, "\n");
    va_end(arguments);
}

/* --- the graph's real-time thread */

static void on_process(void *data, struct spa_io_position *position)
{
    Tap *tap = data;
    /* Without a position there is no clock to place the cycle in time, so it is left out. */
    if (position == NULL) {
        return;
    }
    /* The clock's rate is a fraction of a second per frame: 1/48000 becomes 48000 Hz. A numerator
       of 0, a rate not yet set, is passed on as 0 instead of being divided by. */
    const struct spa_io_clock *clock = &position->clock;
    const TapClock cycle = {
        .id = clock->id,
        .position = clock->position,
        .frames = (uint32_t)clock->duration,
        .rate_hz = clock->rate.num == 0 ? 0 : clock->rate.denom / clock->rate.num,
    };
    /* The buffers belong to this cycle only and are fetched anew each time. An entry is NULL where
       the port has no buffer, as when nothing is linked to it. The array was allocated beforehand,
       since this thread should not allocate. */
    for (size_t i = 0; i < tap->port_count; ++i) {
        tap->buffers[i] = pw_filter_get_dsp_buffer(tap->ports[i], cycle.frames);
    }
    tap_cycle_feed(tap->cycle, &cycle, tap->buffers);
}

/* --- the main thread */

static void stop(Tap *tap, bool failed)
{
    /* A failure sticks: a signal that arrives after an error calls this with false and does not
       turn the exit status back to success. */
    tap->failed = tap->failed || failed;
    pw_main_loop_quit(tap->loop);
}

/* Called from the main loop, not from a signal handler, because the signals are registered with
   pw_loop_add_signal; ordinary functions may be used here. Setting `ending` keeps main from going
   on to make the filter when the signal comes during startup. */
static void on_signal(void *data, int signal_number)
{
    (void)signal_number;
    Tap *tap = data;
    tap->ending = true;
    stop(tap, false);
}

static void on_core_info(void *data, const struct pw_core_info *info)
{
    Tap *tap = data;
    const char *limit = info->props == NULL ? NULL : spa_dict_lookup(info->props, "default.clock.quantum-limit");
    /* Missing, unreadable, zero or too large values leave the default in place. The number has to
       arrive before make_filter, which sizes the cycle buffers with it; the roundtrips at
       connection give it time to. */
    const unsigned long frames = limit == NULL ? 0 : strtoul(limit, NULL, 10);
    if (frames > 0 && frames <= UINT32_MAX) {
        tap->quantum_limit_frames = (uint32_t)frames;
    }
}

static void on_core_done(void *data, uint32_t id, int seq)
{
    Tap *tap = data;
    /* A late reply to an earlier wait that ran out of time carries an older number and does not
       end the present one. */
    if (id == PW_ID_CORE && seq == tap->roundtrip_seq) {
        pw_main_loop_quit(tap->loop);
    }
}

static void on_core_error(void *data, uint32_t id, int seq, int res, const char *message)
{
    (void)seq;
    Tap *tap = data;
    /* Errors of single objects (a link) reach their proxies. */
    if (id == PW_ID_CORE) {
        say("PipeWire: %s (%s)", message, spa_strerror(res));
        stop(tap, true);
    }
}

static const struct pw_core_events core_events = {
    PW_VERSION_CORE_EVENTS,
    .info = on_core_info,
    .done = on_core_done,
    .error = on_core_error,
};

static void on_roundtrip_limit(void *data, uint64_t expirations)
{
    (void)expirations;
    Tap *tap = data;
    pw_main_loop_quit(tap->loop);
}

/* Waits until the daemon has answered everything asked before, a bounded
 * time: it may be gone. */
static void roundtrip(Tap *tap)
{
    struct pw_loop *loop = pw_main_loop_get_loop(tap->loop);
    struct timespec limit = {.tv_sec = ROUNDTRIP_LIMIT_MS / 1000, .tv_nsec = 0};
    /* Armed once, relative to now. The loop below therefore ends by the daemon's reply, this
       limit, a signal or an error of the core, and callers look at `ending` and `failed` to tell. */
    pw_loop_update_timer(loop, tap->roundtrip_timer, &limit, NULL, false);
    tap->roundtrip_seq = pw_core_sync(tap->core, PW_ID_CORE, tap->roundtrip_seq);
    pw_main_loop_run(tap->loop);
    /* Disarmed again, or a limit still pending would quit a later, unrelated run of the loop. */
    pw_loop_update_timer(loop, tap->roundtrip_timer, NULL, NULL, false);
}

static bool channels_known(const Tap *tap)
{
    for (size_t i = 0; i < tap->options.stage_count; ++i) {
        if (tap_graph_stage_channels(tap->graph, i) == 0) {
            return false;
        }
    }
    return true;
}

static void on_graph_changed(void *data)
{
    Tap *tap = data;
    /* The graph also reports changes during the roundtrips and while the tap runs; without the
       flag each of those would quit the loop too early. */
    if (tap->waiting_for_nodes && channels_known(tap)) {
        pw_main_loop_quit(tap->loop);
    }
}

static void on_graph_message(void *data, const char *message)
{
    (void)data;
    say("%s", message);
}

static const TapGraphEvents graph_events = {
    .changed = on_graph_changed,
    .message = on_graph_message,
};

/* Writes each stage's line that says something new: the last one written
 * is what the run ended with. */
static void write_records(Tap *tap)
{
    const TapCycleCounts counts = tap_cycle_counts(tap->cycle);
    /* Until a cycle has been counted there is no quantum or rate to convert latencies with, and a
       rate of 0 would be a divisor in tap_latency_ms. */
    if (counts.cycles == 0 || counts.frames == 0 || counts.rate_hz == 0) {
        return;
    }
    for (size_t i = 0; i < tap->options.stage_count; ++i) {
        const TapStage *stage = &tap->options.stages[i];
        TapRecord record = {
            .io_handle = tap->options.io_handle,
            .stage = stage->name,
            .rate_hz = counts.rate_hz,
            .quantum_frames = counts.frames,
            .xruns = counts.xruns,
            .target = stage->target.text,
        };
        /* A target that went keeps what it declared while it was there. */
        if (!tap_graph_declared(tap->graph, i, counts.frames, counts.rate_hz, &record.declared)) {
            continue;
        }
        /* Formatted twice: the first call only measures, and the second writes into a buffer with
           one more byte for the terminator. If either the measuring or the allocation fails, the
           stage is tried again at the next timer tick. */
        const int length = tap_record_format(&record, NULL, 0);
        char *line = length < 0 ? NULL : malloc((size_t)length + 1);
        if (line == NULL) {
            continue;
        }
        tap_record_format(&record, line, (size_t)length + 1);
        /* An unchanged line is dropped, so output grows with changes and not with time, although
           the timer fires five times a second. */
        if (tap->records[i] != NULL && strcmp(tap->records[i], line) == 0) {
            free(line);
            continue;
        }
        (void)printf("%s\n", line);
        free(tap->records[i]);
        tap->records[i] = line;
    }
    (void)fflush(stdout);
}

static void on_record_timer(void *data, uint64_t expirations)
{
    (void)expirations;
    write_records(data);
}

static void on_filter_state(void *data, enum pw_filter_state old, enum pw_filter_state state, const char *error)
{
    (void)old;
    Tap *tap = data;
    if (state == PW_FILTER_STATE_ERROR) {
        say("the tap's node failed: %s", error == NULL ? "unknown error" : error);
        stop(tap, true);
        return;
    }
    /* The id becomes valid at some state change after the connection, so it is asked for at each
       one; tap_graph_set_own_node returns at once for an id it already has. */
    const uint32_t node_id = pw_filter_get_node_id(tap->filter);
    if (node_id != SPA_ID_INVALID) {
        tap_graph_set_own_node(tap->graph, node_id);
    }
}

static const struct pw_filter_events filter_events = {
    PW_VERSION_FILTER_EVENTS,
    .state_changed = on_filter_state,
    .process = on_process,
};

/* The filter and its ports, one per slot, and what the real-time thread
 * needs set aside before it runs. */
static bool make_filter(Tap *tap)
{
    const size_t stages = tap->options.stage_count;
    const char **names = calloc(stages, sizeof *names);
    uint32_t *channels = calloc(stages, sizeof *channels);
    /* The slots must exist before anything below is counted. The channel counts read next are the
       ones the slots were just made from, since no events are handled in between. */
    bool made = names != NULL && channels != NULL && tap_graph_make_slots(tap->graph);
    for (size_t i = 0; i < stages && made; ++i) {
        names[i] = tap->options.stages[i].name;
        channels[i] = tap_graph_stage_channels(tap->graph, i);
    }
    if (made) {
        tap->cycle = tap_cycle_create(tap->options.io_handle, names, channels, stages, tap->quantum_limit_frames);
    }
    free(names);
    free(channels);
    /* Buffers follow the slots' order, which the channel counts given to tap_cycle_create must
       match: stages of 1 and 2 channels give three ports, buffer 0 for the first stage and buffers
       1 and 2 for the second. */
    tap->port_count = tap_graph_slot_count(tap->graph);
    tap->ports = calloc(tap->port_count, sizeof *tap->ports);
    tap->buffers = calloc(tap->port_count, sizeof *tap->buffers);
    tap->records = calloc(stages, sizeof *tap->records);
    if (!made || tap->cycle == NULL || tap->ports == NULL || tap->buffers == NULL || tap->records == NULL) {
        say("out of memory");
        return false;
    }

    /* A passive reader of other nodes' outputs, which no session manager
     * links: the tap links itself. */
    tap->filter = pw_filter_new(tap->core, tap->options.node_name,
                                pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                  PW_KEY_MEDIA_ROLE, "DSP", PW_KEY_NODE_NAME, tap->options.node_name,
                                                  PW_KEY_NODE_DESCRIPTION, "VemoADM delay measurement tap",
                                                  PW_KEY_NODE_PASSIVE, "true", PW_KEY_NODE_AUTOCONNECT, "false",
                                                  NULL));
    if (tap->filter == NULL) {
        say("cannot make the tap's node: %s", spa_strerror(-errno));
        return false;
    }
    pw_filter_add_listener(tap->filter, &tap->filter_listener, &filter_events, tap);
    for (size_t i = 0; i < tap->port_count; ++i) {
        /* The port's name is what note_own_port later matches to find its slot. The returned
           pointer is the handle that on_process passes to pw_filter_get_dsp_buffer. */
        tap->ports[i] = pw_filter_add_port(tap->filter, PW_DIRECTION_INPUT, PW_FILTER_PORT_FLAG_MAP_BUFFERS, 0,
                                           pw_properties_new(PW_KEY_FORMAT_DSP, "32 bit float mono audio",
                                                             PW_KEY_PORT_NAME, tap_graph_slot_name(tap->graph, i),
                                                             NULL),
                                           NULL, 0);
        if (tap->ports[i] == NULL) {
            say("cannot make the tap's port %s: %s", tap_graph_slot_name(tap->graph, i),
                spa_strerror(-errno));
            return false;
        }
    }
    /* Comes last: from here on the real-time thread may call on_process, which needs every port,
       the buffers and the cycle in place. */
    const int res = pw_filter_connect(tap->filter, PW_FILTER_FLAG_RT_PROCESS, NULL, 0);
    if (res < 0) {
        say("cannot connect the tap's node: %s", spa_strerror(res));
        return false;
    }
    return true;
}

static bool connect_to_pipewire(Tap *tap)
{
    tap->loop = pw_main_loop_new(NULL);
    if (tap->loop == NULL) {
        say("cannot make a main loop: %s", spa_strerror(-errno));
        return false;
    }
    struct pw_loop *loop = pw_main_loop_get_loop(tap->loop);
    pw_loop_add_signal(loop, SIGINT, on_signal, tap);
    pw_loop_add_signal(loop, SIGTERM, on_signal, tap);
    /* Both timers are created unarmed; roundtrip and run arm them when needed. */
    tap->record_timer = pw_loop_add_timer(loop, on_record_timer, tap);
    tap->roundtrip_timer = pw_loop_add_timer(loop, on_roundtrip_limit, tap);
    /* client-rt.conf: the real-time thread at real-time priority where it
     * may have it. */
    tap->context = pw_context_new(loop, pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", NULL), 0);
    if (tap->context == NULL) {
        say("cannot make a PipeWire context: %s", spa_strerror(-errno));
        return false;
    }
    tap->core = pw_context_connect(tap->context, NULL, 0);
    if (tap->core == NULL) {
        say("cannot connect to PipeWire: %s", spa_strerror(-errno));
        return false;
    }
    pw_core_add_listener(tap->core, &tap->core_listener, &core_events, tap);
    tap->registry = pw_core_get_registry(tap->core, PW_VERSION_REGISTRY, 0);
    tap->graph = tap->registry == NULL
                     ? NULL
                     : tap_graph_create(tap->registry, tap->core, &tap->options, &graph_events, tap);
    if (tap->graph == NULL) {
        say("cannot follow PipeWire's registry: %s", spa_strerror(-errno));
        return false;
    }
    /* The graph as it is, then what the targets bound meanwhile say of
     * themselves. */
    roundtrip(tap);
    roundtrip(tap);
    /* An error of the core during the waits has set `failed`. A wait that merely ran out of time
       is no failure, and the program goes on with what has arrived. */
    return !tap->failed;
}

/* Whole-node targets decide their stages' channels: they must be there
 * before the tap's ports are made. */
static void wait_for_nodes(Tap *tap)
{
    /* Checked before the loop is started, because a quit requested earlier does not carry over to
       a new run: with the nodes already there, no event might come to end it. */
    if (tap->ending || tap->failed || channels_known(tap)) {
        return;
    }
    for (size_t i = 0; i < tap->options.stage_count; ++i) {
        if (tap_graph_stage_channels(tap->graph, i) == 0) {
            say("%s: waiting for node %s and its ports", tap->options.stages[i].name,
                tap->options.stages[i].target.node);
        }
    }
    tap->waiting_for_nodes = true;
    /* Has no time limit. It ends when the channels of all stages are known, or by a signal or an
       error of the core, which main tells apart afterwards. */
    pw_main_loop_run(tap->loop);
    tap->waiting_for_nodes = false;
}

static void run(Tap *tap)
{
    struct pw_loop *loop = pw_main_loop_get_loop(tap->loop);
    struct timespec interval = {.tv_sec = 0, .tv_nsec = RECORD_INTERVAL_MS * 1000000L};
    pw_loop_update_timer(loop, tap->record_timer, &interval, &interval, false);
    pw_main_loop_run(tap->loop);
    pw_loop_update_timer(loop, tap->record_timer, NULL, NULL, false);
    /* Catches what changed since the last tick, so a run shorter than 200 ms can still write its
       lines. It comes before end, which destroys the cycle and the graph it reads. */
    write_records(tap);
    const TapCycleCounts counts = tap_cycle_counts(tap->cycle);
    if (counts.cycles == 0) {
        say("the graph never ran the tap: nothing was read");
    }
    if (counts.oversized_cycles > 0) {
        say("%llu cycles were longer than the quantum limit of %u frames: their multi-channel stages were not "
            "measured",
            (unsigned long long)counts.oversized_cycles, tap->quantum_limit_frames);
    }
}

/* Also called after a partial start, hence the tests for NULL. The order matters: first the links,
   then the filter, whose thread uses the cycle and buffers, then the graph's proxies before the
   registry and core they came through, and the plain memory last. */
static void end(Tap *tap)
{
    if (tap->graph != NULL && tap_graph_unlink_all(tap->graph) > 0 && !tap->failed) {
        roundtrip(tap); /* the links are gone before the tap is */
    }
    if (tap->filter != NULL) {
        pw_filter_destroy(tap->filter);
    }
    tap_graph_destroy(tap->graph);
    if (tap->registry != NULL) {
        pw_proxy_destroy((struct pw_proxy *)tap->registry);
    }
    if (tap->core != NULL) {
        pw_core_disconnect(tap->core);
    }
    if (tap->context != NULL) {
        pw_context_destroy(tap->context);
    }
    if (tap->loop != NULL) {
        pw_main_loop_destroy(tap->loop);
    }
    tap_cycle_destroy(tap->cycle);
    /* The array itself may be missing if make_filter was not reached or ran out of memory; its
       entries start as NULL, which free accepts. */
    for (size_t i = 0; tap->records != NULL && i < tap->options.stage_count; ++i) {
        free(tap->records[i]);
    }
    free(tap->records);
    free(tap->ports);
    free(tap->buffers);
}

int main(int argc, char *argv[])
{
    Tap tap = {.quantum_limit_frames = DEFAULT_QUANTUM_LIMIT_FRAMES};
    char error[512];
    switch (tap_options_parse(argc, argv, &tap.options, error, sizeof error)) {
    case TAP_OPTIONS_HELP:
        (void)fputs(tap_options_help(), stdout);
        return 0;
    case TAP_OPTIONS_VERSION:
        (void)printf(PROGRAM " " VEMO_ADM_VERSION_STRING "\n");
        return 0;
    case TAP_OPTIONS_BAD:
        say("%s (see --help)", error);
        return 2;
    case TAP_OPTIONS_RUN:
        break;
    }

    /* Held before any audio can flow and released only after end has stopped the filter. A
       negative result ends the program; 0 only means that no detection is logged, and the run goes
       on. */
    const int held = ADMHoldHandle(tap.options.io_handle);
    if (held < 0) {
        say("cannot hold io handle %d for measurement (out of memory)", (int)tap.options.io_handle);
        tap_options_release(&tap.options);
        return 1;
    }
    if (held == 0) {
        char off[512];
        say("%s; the tap links and reports what the graph declares, but no detection is logged",
            adm_measurement_off_text(off, sizeof off));
    }

    pw_init(&argc, &argv);
    bool ok = connect_to_pipewire(&tap);
    if (ok) {
        wait_for_nodes(&tap);
    }
    /* A signal while connecting or waiting skips the filter but leaves `ok` true, so ending the
       program early by a signal still gives exit status 0. */
    if (ok && !tap.ending && !tap.failed) {
        ok = make_filter(&tap);
        if (ok) {
            run(&tap);
        }
    }
    end(&tap);
    pw_deinit();
    ADMReleaseHandle(tap.options.io_handle);
    tap_options_release(&tap.options);
    /* `ok` covers failures while starting, `failed` those that callbacks reported at some point,
       including during the run. Bad options have returned 2 above. */
    return ok && !tap.failed ? 0 : 1;
}
