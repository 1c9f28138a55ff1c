/*
 * Turns the command line into a TapOptions, or into a result that tells the caller to print
 * something and end. One result value steers the parse: it starts as TAP_OPTIONS_RUN, and the
 * first argument that changes it ends the loop and has the stages gathered so far released. Stage
 * names, nodes and ports are heap copies owned by the stage list, while the tap's node name and
 * each target's text borrow from argv, which must outlive them.
 */
#include "tap_options.h"

#include <errno.h>
#include <stdarg.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

const char *tap_options_help(void)
{
    return "Usage: vemoadm-pw-tap [--handle N] [--name NODE_NAME] STAGE=TARGET ...\n"
           "\n"
           "Measures audio delays inside a running PipeWire graph: every cycle it reads\n"
           "the audio of each TARGET and hands it to libVemoADM.so as stage STAGE of io\n"
           "handle N, so that admtool analyze turns the detection lines into the delays\n"
           "between the stages. It only reads: the graph's audio is not changed.\n"
           "\n"
           "Arguments:\n"
           "  STAGE=TARGET      a stage (one word) and what it reads: an output port,\n"
           "                    NODE:PORT as pw-link -o lists it, or a node's node.name\n"
           "                    alone, meaning all its output ports (a sink's monitor\n"
           "                    ports) in channel order, one stage of that many channels\n"
           "\n"
           "Options:\n"
           "  --handle N        io handle of every stage, -2147483648 to 2147483647\n"
           "                    (default 0)\n"
           "  --name NODE_NAME  node.name of the tap's own node (default " TAP_DEFAULT_NODE_NAME ")\n"
           "  -h, --help        print this text and exit\n"
           "  --version         print the version and exit\n"
           "\n"
           "The tap links its ports to the targets as soon as they exist, so it may start\n"
           "before the program it measures, and follows a target that goes and comes back;\n"
           "SIGINT or SIGTERM ends it and removes its links. Measurement is on while the\n"
           "system parameter audio.latencymeas.debug is 1 (on a development host, a line\n"
           "audio.latencymeas.debug=1 in the file named by ADM_PROPERTY_FILE); detection\n"
           "lines go to the library's log (the file named by ADM_LOG_FILE). Standard\n"
           "output gets, per stage, the latency the graph declares for its ports with the\n"
           "quantum (frames), rate (Hz) and xruns the tap saw, whenever they change, for\n"
           "admtool analyze beside the log:\n"
           "\n"
           "  vemoadm-pw-tap --handle 7 in=pw-play:output_FL out=effect_output:output_FL > tap.out\n"
           "  admtool analyze adm.log tap.out\n"
           "\n"
           "Exit status: 0 ended by SIGINT or SIGTERM, 1 PipeWire could not be reached or\n"
           "failed, 2 bad usage.\n";
}

/* Fills the caller's buffer, cut to error_size if need be, and returns TAP_OPTIONS_BAD every time,
   so a failing check can report and set its result in one expression. */
static TapOptionsResult bad(char *error, size_t error_size, const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    (void)vsnprintf(error, error_size, format, arguments);
    va_end(arguments);
    return TAP_OPTIONS_BAD;
}

static bool read_handle(const char *text, int32_t *out)
{
    char *end = NULL;
    /* strtoll reports overflow through errno and does not clear it on success, so a value left by
       an earlier call would reject a good number. */
    errno = 0;
    const long long value = strtoll(text, &end, 10);
    /* Refuses text without digits, trailing characters ("7x") and values outside 32 bits; *out is
       written only after all of these pass. */
    if (end == text || *end != '\0' || errno != 0 || value < INT32_MIN || value > INT32_MAX) {
        return false;
    }
    *out = (int32_t)value;
    return true;
}

/* A stage is one word: it stands in the detection lines and in the tap's
 * own lines, which admtool reads back. */
static bool one_word(const char *text)
{
    /* Read as unsigned, so bytes from 0x80 up, as in UTF-8 text, compare above the space and pass.
       An empty text passes too; read_stage checks the length itself. */
    for (const unsigned char *c = (const unsigned char *)text; *c != '\0'; ++c) {
        if (*c <= ' ' || *c == 0x7f) {
            return false;
        }
    }
    return true;
}

static char *copy_of(const char *text, size_t length)
{
    /* The extra byte is for the NUL. A length of 0 still gives an allocated empty string, so NULL
       means only that memory ran out. */
    char *copy = malloc(length + 1);
    if (copy != NULL) {
        memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

/* Takes a half-built stage as well, since free ignores NULL. */
static void release_stage(TapStage *stage)
{
    free(stage->name);
    free(stage->target.node);
    free(stage->target.port);
}

/* Splits at the first '=' and then at the target's last ':'. For "out=fx:a:output_FL" the name is
   "out", the node "fx:a" and the port "output_FL". The stage joins the list only once every check
   has passed. */
static TapOptionsResult read_stage(const char *argument, TapOptions *out, char *error, size_t error_size)
{
    const char *equals = strchr(argument, '=');
    if (equals == NULL) {
        return bad(error, error_size, "'%s' is not STAGE=TARGET", argument);
    }
    const size_t name_length = (size_t)(equals - argument);
    const char *target = equals + 1;
    const char *colon = strrchr(target, ':');
    TapStage stage = {
        .name = copy_of(argument, name_length),
        .target = {.text = target,
                   .node = copy_of(target, colon == NULL ? strlen(target) : (size_t)(colon - target)),
                   .port = colon == NULL ? NULL : copy_of(colon + 1, strlen(colon + 1))},
    };
    TapOptionsResult result = TAP_OPTIONS_RUN;
    /* This comes first because the later checks read the copies. A NULL port is a failed copy only
       when there was a colon; otherwise it stands for the whole node. */
    if (stage.name == NULL || stage.target.node == NULL || (colon != NULL && stage.target.port == NULL)) {
        result = bad(error, error_size, "out of memory");
    } else if (name_length == 0 || !one_word(stage.name)) {
        result = bad(error, error_size, "'%s': the stage must be one word, without spaces or control characters",
                     argument);
    } else if (target[0] == '\0' || (colon != NULL && (colon == target || colon[1] == '\0'))) {
        result = bad(error, error_size, "'%s': the target must be NODE:PORT or a node name", argument);
    }
    for (size_t i = 0; i < out->stage_count && result == TAP_OPTIONS_RUN; ++i) {
        if (strcmp(out->stages[i].name, stage.name) == 0) {
            result = bad(error, error_size, "stage '%s' is given twice", stage.name);
        }
    }
    if (result != TAP_OPTIONS_RUN) {
        /* The stage is not in the list yet, so tap_options_release would not reach its strings. */
        release_stage(&stage);
        return result;
    }
    /* The list takes over the strings. There is room without a check: the array has argc entries,
       and each argument after argv[0] adds at most one stage. */
    out->stages[out->stage_count++] = stage;
    return TAP_OPTIONS_RUN;
}

/* "--name VALUE" or "--name=VALUE": the value, NULL when it is missing. */
static const char *option_value(int argc, char *const *argv, int *i, const char *option)
{
    const size_t length = strlen(option);
    if (argv[*i][length] == '=') {
        return argv[*i] + length + 1;
    }
    /* Moving the caller's index on keeps the loop from reading the value as an argument of its
       own. The value may begin with '-', so "--handle -5" works. */
    return *i + 1 < argc ? argv[++*i] : NULL;
}

static bool is_option(const char *argument, const char *option)
{
    /* The character after the match must end the name: "--name" and "--name=x" match, "--names"
       does not. */
    const size_t length = strlen(option);
    return strncmp(argument, option, length) == 0 && (argument[length] == '\0' || argument[length] == '=');
}

TapOptionsResult tap_options_parse(int argc, char *const *argv, TapOptions *out, char *error, size_t error_size)
{
    *out = (TapOptions){.io_handle = 0, .node_name = TAP_DEFAULT_NODE_NAME, .stages = NULL, .stage_count = 0};
    /* Sized once for the most stages argv could hold, so it never grows. At least one entry is
       asked for, since calloc may return NULL for zero, which would look like a lack of memory. */
    out->stages = calloc(argc > 1 ? (size_t)argc : 1, sizeof *out->stages);
    if (out->stages == NULL) {
        return bad(error, error_size, "out of memory");
    }
    TapOptionsResult result = TAP_OPTIONS_RUN;
    bool options_end = false;
    for (int i = 1; i < argc && result == TAP_OPTIONS_RUN; ++i) {
        const char *argument = argv[i];
        /* After "--" even an argument with a leading '-' is read as a stage. */
        if (options_end || argument[0] != '-') {
            result = read_stage(argument, out, error, error_size);
        } else if (strcmp(argument, "--") == 0) {
            options_end = true;
        } else if (strcmp(argument, "-h") == 0 || strcmp(argument, "--help") == 0) {
            result = TAP_OPTIONS_HELP;
        } else if (strcmp(argument, "--version") == 0) {
            result = TAP_OPTIONS_VERSION;
        } else if (is_option(argument, "--handle")) {
            const char *value = option_value(argc, argv, &i, "--handle");
            if (value == NULL || !read_handle(value, &out->io_handle)) {
                result = bad(error, error_size, "--handle takes an integer from %d to %d", INT32_MIN, INT32_MAX);
            }
        } else if (is_option(argument, "--name")) {
            const char *value = option_value(argc, argv, &i, "--name");
            if (value == NULL || value[0] == '\0') {
                result = bad(error, error_size, "--name takes a node name");
            } else {
                out->node_name = value;
            }
        } else {
            result = bad(error, error_size, "unknown option %s", argument);
        }
    }
    /* Tested only while the result is still TAP_OPTIONS_RUN, so that --help, --version or an
       earlier error is not replaced by this message. */
    if (result == TAP_OPTIONS_RUN && out->stage_count == 0) {
        result = bad(error, error_size, "nothing to measure: give at least one STAGE=TARGET");
    }
    if (result != TAP_OPTIONS_RUN) {
        /* The caller therefore has nothing to release unless it gets TAP_OPTIONS_RUN. */
        tap_options_release(out);
    }
    return result;
}

void tap_options_release(TapOptions *options)
{
    for (size_t i = 0; i < options->stage_count; ++i) {
        release_stage(&options->stages[i]);
    }
    free(options->stages);
    /* With the list emptied, a second release does nothing. */
    options->stages = NULL;
    options->stage_count = 0;
}
