/* The tap's view of the graph, on the main thread: the nodes and ports the
 * registry announces, which of them each stage reads, the links from them
 * to the tap's own ports (made as soon as both ends exist, made again when
 * a target goes and comes back), and the latency each target declares.
 *
 * A slot is one channel of one stage: one input port of the tap, named
 * after its stage ("in"; "in_1", "in_2" ... for a stage of several). */
#ifndef TAP_GRAPH_H
#define TAP_GRAPH_H

#include <pipewire/pipewire.h>

#include "tap_declared.h"
#include "tap_options.h"

typedef struct TapGraph TapGraph;

typedef struct TapGraphEvents {
    /* A node or port came or went, or a node's port count changed. */
    void (*changed)(void *data);
    /* One line for the user: a link made, gone or refused. */
    void (*message)(void *data, const char *message);
} TapGraphEvents;

/* Follows `registry` for `options`' stages (which must outlive it). */
TapGraph *tap_graph_create(struct pw_registry *registry, struct pw_core *core, const TapOptions *options,
                           const TapGraphEvents *events, void *data);
void tap_graph_destroy(TapGraph *graph);

/* The channels of stage `stage`: 1 for a port, the number of a node's
 * output ports once the node and all its ports are there; 0 until then. */
uint32_t tap_graph_stage_channels(const TapGraph *graph, size_t stage);

/* Fixes the stages' channels (each one known) into slots: from now on the
 * graph links them. False when out of memory. */
bool tap_graph_make_slots(TapGraph *graph);
size_t tap_graph_slot_count(const TapGraph *graph);
const char *tap_graph_slot_name(const TapGraph *graph, size_t slot);

/* The tap's own node, once the filter has one: its ports are the slots'. */
void tap_graph_set_own_node(TapGraph *graph, uint32_t node_id);

/* What stage `stage`'s targets declare, in ms at the given quantum and
 * rate; false while none of its target ports is there. */
bool tap_graph_declared(const TapGraph *graph, size_t stage, uint32_t quantum_frames, uint32_t rate_hz,
                        TapDeclared *out);

/* Removes every link the tap made; the count of those it asked to remove. */
size_t tap_graph_unlink_all(TapGraph *graph);

#endif
