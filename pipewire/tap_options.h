/* The tap's command line: `vemoadm-pw-tap [--handle N] [--name NODE_NAME]
 * STAGE=TARGET ...`, read into what the tap measures. */
#ifndef TAP_OPTIONS_H
#define TAP_OPTIONS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TAP_DEFAULT_NODE_NAME "vemoadm-tap"

/* What one stage reads: an output port ("NODE:PORT", as pw-link -o lists
 * it, split at the last ':') or, with `port` NULL, every output port of a
 * node (its monitor ports for a sink), in channel order. */
typedef struct TapTarget {
    const char *text; /* as given */
    char *node;       /* node.name */
    char *port;       /* port.name; NULL: the whole node */
} TapTarget;

typedef struct TapStage {
    char *name; /* the stage in the detection lines, handle=N:NAME */
    TapTarget target;
} TapStage;

typedef struct TapOptions {
    int32_t io_handle;
    const char *node_name;
    TapStage *stages;
    size_t stage_count;
} TapOptions;

typedef enum TapOptionsResult {
    TAP_OPTIONS_RUN,  /* `out` holds what to measure */
    TAP_OPTIONS_HELP, /* --help: print tap_options_help() and end with 0 */
    TAP_OPTIONS_VERSION, /* --version: print the version and end with 0 */
    TAP_OPTIONS_BAD,  /* bad usage: `error` says what, end with 2 */
} TapOptionsResult;

/* Reads argv[1..argc-1], leaving it as it is; the node name and each
 * target's text point into it. On TAP_OPTIONS_RUN, release `out` with
 * tap_options_release. */
TapOptionsResult tap_options_parse(int argc, char *const *argv, TapOptions *out, char *error, size_t error_size);

void tap_options_release(TapOptions *options);

/* The --help text. */
const char *tap_options_help(void);

#ifdef __cplusplus
}
#endif

#endif
