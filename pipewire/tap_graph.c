/*
 * Follows the PipeWire registry and links chosen output ports to the tap's own input ports.
 * Registry events fill two lists, nodes and ports, and the slots look their targets up there by
 * name each time instead of holding pointers. Events that can complete a link run update_links,
 * which tries the unlinked slots again, so nodes, ports and node states may arrive in different
 * orders. Links start only after tap_graph_make_slots has fixed the slots and
 * tap_graph_set_own_node has named the tap's node. Latency that targets declare is stored as it
 * arrives and combined on request.
 */
#include "tap_graph.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <spa/param/latency-utils.h>
#include <spa/utils/result.h>

/* One node of the registry, allocated on its own because PipeWire keeps the address of the
   listener inside it. For a node that is not a target, info_known and running stay false, since it
   is not bound and sends no info. */
typedef struct GraphNode {
    struct GraphNode *next;
    TapGraph *graph;
    uint32_t id;
    char *name; /* node.name */
    /* Bound for target nodes only: their state, port count and
     * ProcessLatency. */
    struct pw_node *proxy;
    struct spa_hook listener;
    bool info_known;
    bool running;
    uint32_t output_ports;
    bool process_known;
    struct spa_process_latency_info process;
} GraphNode;

typedef struct GraphPort {
    struct GraphPort *next;
    TapGraph *graph;
    uint32_t id;
    /* The owning node is matched by id, not by pointer: a port can stay in the list after its node
       has left, until its own removal is announced. */
    uint32_t node_id;
    char *name; /* port.name */
    bool output;
    bool monitor;
    uint32_t index; /* port.id, the node's channel order */
    /* Bound for the output ports of target nodes: their Latency. */
    struct pw_port *proxy;
    struct spa_hook listener;
    bool latency_known[2]; /* by enum spa_direction */
    struct spa_latency_info latency[2];
} GraphPort;

/* A slot can be linked when link is NULL, own_port is known and the target found is not
   refused_port. PipeWire holds the address of link_listener while a link exists, so a slot must
   not move in memory during that time. */
typedef struct Slot {
    TapGraph *graph;
    size_t stage;
    uint32_t channel;
    char *name;             /* the tap's port.name */
    uint32_t own_port;      /* global id of the tap's port, SPA_ID_INVALID until seen */
    /* Stays set after the link is dropped, so that link_removed and link_error can copy it to
       refused_port; it is cleared when that port leaves the registry. */
    uint32_t target_port;   /* global id of the port linked, or being linked */
    uint32_t refused_port;  /* a port not to link again: its link failed or was removed */
    struct pw_proxy *link;  /* NULL: not linked */
    struct spa_hook link_listener;
    bool link_said; /* the user was told that it reads */
} Slot;

struct TapGraph {
    struct pw_registry *registry;
    struct pw_core *core;
    const TapOptions *options;
    const TapGraphEvents *events;
    void *data;
    struct spa_hook registry_listener;
    GraphNode *nodes; /* in the order the registry announced them */
    GraphPort *ports;
    uint32_t own_node;
    Slot *slots;
    size_t slot_count;
};

static char *copy_or_null(const char *text) { return text == NULL ? NULL : strdup(text); }

/* Builds one line from the slot's name, the verb and the target's text, with a colon and the
   reason only where `why` is not empty: "in: reads X", or "in: no longer reads X: the port is
   gone". Text beyond the buffer is cut. */
static void note(const Slot *slot, const char *what, const char *why)
{
    const TapStage *stage = &slot->graph->options->stages[slot->stage];
    char message[512];
    snprintf(message, sizeof message, "%s: %s %s%s%s", slot->name, what, stage->target.text, why[0] ? ": " : "", why);
    slot->graph->events->message(slot->graph->data, message);
}

static GraphNode *node_by_id(const TapGraph *graph, uint32_t id)
{
    for (GraphNode *node = graph->nodes; node != NULL; node = node->next) {
        if (node->id == id) {
            return node;
        }
    }
    return NULL;
}

static GraphPort *port_by_id(const TapGraph *graph, uint32_t id)
{
    for (GraphPort *port = graph->ports; port != NULL; port = port->next) {
        if (port->id == id) {
            return port;
        }
    }
    return NULL;
}

static bool is_target_node(const TapGraph *graph, const char *name)
{
    for (size_t i = 0; i < graph->options->stage_count; ++i) {
        if (name != NULL && strcmp(graph->options->stages[i].target.node, name) == 0) {
            return true;
        }
    }
    return false;
}

/* A node's ports a whole-node target reads: its outputs, a sink's monitors
 * where it has no other; the `channel`-th in the node's order, or NULL. */
static GraphPort *node_channel(const TapGraph *graph, const GraphNode *node, uint32_t channel, uint32_t *count)
{
    /* True when the node has at least one output that is no monitor. The `monitor == plain` test
       below then skips the monitors; with plain false it lets just the monitors through. */
    bool plain = false;
    for (GraphPort *port = graph->ports; port != NULL; port = port->next) {
        plain = plain || (port->node_id == node->id && port->output && !port->monitor);
    }
    GraphPort *found = NULL;
    uint32_t seen = 0;
    /* The channel-th smallest port.id, found by counting the smaller ones. */
    for (GraphPort *port = graph->ports; port != NULL; port = port->next) {
        if (port->node_id != node->id || !port->output || port->monitor == plain) {
            continue;
        }
        ++seen;
        /* With port.id 4, 0 and 2 announced in that order, the counts of smaller ids are 2, 0 and
           1, so channel 1 is the port with id 2. Gaps in the ids and the order of announcement
           make no difference. */
        uint32_t before = 0;
        for (GraphPort *other = graph->ports; other != NULL; other = other->next) {
            before += other->node_id == node->id && other->output && other->monitor != plain &&
                      other->index < port->index;
        }
        if (before == channel) {
            found = port;
        }
    }
    if (count != NULL) {
        *count = seen;
    }
    return found;
}

/* The port slot `slot` reads, when it is there: the first of its name. */
static GraphPort *target_of(const TapGraph *graph, const Slot *slot)
{
    const TapTarget *target = &graph->options->stages[slot->stage].target;
    /* The search starts from the nodes, so a port whose node has already left the list is not
       found, even before the port's own removal arrives. */
    for (GraphNode *node = graph->nodes; node != NULL; node = node->next) {
        if (node->name == NULL || strcmp(node->name, target->node) != 0) {
            continue;
        }
        /* A whole-node target is resolved channel by channel; a node of the right name that lacks
           this channel is passed over for the next one of that name. */
        if (target->port == NULL) {
            GraphPort *port = node_channel(graph, node, slot->channel, NULL);
            if (port != NULL) {
                return port;
            }
            continue;
        }
        for (GraphPort *port = graph->ports; port != NULL; port = port->next) {
            if (port->node_id == node->id && port->output && port->name != NULL &&
                strcmp(port->name, target->port) == 0) {
                return port;
            }
        }
    }
    return NULL;
}

uint32_t tap_graph_stage_channels(const TapGraph *graph, size_t stage)
{
    const TapTarget *target = &graph->options->stages[stage].target;
    if (target->port != NULL) {
        return 1;
    }
    for (GraphNode *node = graph->nodes; node != NULL; node = node->next) {
        if (node->name == NULL || strcmp(node->name, target->node) != 0 || !node->info_known) {
            continue;
        }
        uint32_t count = 0;
        node_channel(graph, node, 0, &count);
        uint32_t outputs = 0;
        for (GraphPort *port = graph->ports; port != NULL; port = port->next) {
            outputs += port->node_id == node->id && port->output;
        }
        /* The node's own count is compared with outputs of both kinds, while the result leaves
           monitors out where there are plain outputs. A node reporting 4 outputs, two of them
           monitors, still gives 0 when three are announced and gives 2 with the fourth. Without
           this test a stage could be fixed with too few channels. */
        if (count > 0 && outputs == node->output_ports) {
            return count;
        }
    }
    return 0;
}

/* Harmless on a slot without a link. The hook comes off before the proxy is destroyed, so no late
   event of the old link reaches a slot that may already hold a new one; the NULL is what lets
   update_links use the slot again. */
static void drop_link(Slot *slot)
{
    if (slot->link != NULL) {
        spa_hook_remove(&slot->link_listener);
        pw_proxy_destroy(slot->link);
        slot->link = NULL;
    }
}

/* The daemon has given the link a global id, so it exists. The user is told here and not in
   make_link, which has only sent the request. */
static void link_bound(void *data, uint32_t global_id)
{
    (void)global_id;
    Slot *slot = data;
    if (!slot->link_said) {
        slot->link_said = true;
        note(slot, "reads", "");
    }
}

/* The target went, or the link was removed from outside: it is made again
 * for a port that comes, never again for this one. */
static void link_removed(void *data)
{
    Slot *slot = data;
    slot->refused_port = slot->target_port;
    drop_link(slot);
    note(slot, "no longer reads", "the link is gone");
}

/* A refusal by the daemon arrives here, some time after make_link returned. Marking the port as
   refused keeps update_links from asking for the same failing link at each later event, with a
   message every time. */
static void link_error(void *data, int seq, int res, const char *message)
{
    (void)seq;
    Slot *slot = data;
    char why[256];
    snprintf(why, sizeof why, "%s (%s)", message, spa_strerror(res));
    slot->refused_port = slot->target_port;
    drop_link(slot);
    note(slot, "cannot link", why);
}

static const struct pw_proxy_events link_events = {
    PW_VERSION_PROXY_EVENTS,
    .bound = link_bound,
    .removed = link_removed,
    .error = link_error,
};

static void make_link(TapGraph *graph, Slot *slot, const GraphPort *target)
{
    /* The link factory takes ids as text. The largest 32-bit id, 4294967295, needs 11 bytes with
       its terminator, so 16 are enough. */
    char output_node[16], output_port[16], input_node[16], input_port[16];
    snprintf(output_node, sizeof output_node, "%u", target->node_id);
    snprintf(output_port, sizeof output_port, "%u", target->id);
    snprintf(input_node, sizeof input_node, "%u", graph->own_node);
    snprintf(input_port, sizeof input_port, "%u", slot->own_port);
    struct spa_dict_item items[] = {
        SPA_DICT_ITEM_INIT(PW_KEY_LINK_OUTPUT_NODE, output_node),
        SPA_DICT_ITEM_INIT(PW_KEY_LINK_OUTPUT_PORT, output_port),
        SPA_DICT_ITEM_INIT(PW_KEY_LINK_INPUT_NODE, input_node),
        SPA_DICT_ITEM_INIT(PW_KEY_LINK_INPUT_PORT, input_port),
        /* The tap's links go with it. */
        SPA_DICT_ITEM_INIT(PW_KEY_OBJECT_LINGER, "false"),
        /* A reader must not set its target running. */
        SPA_DICT_ITEM_INIT(PW_KEY_LINK_PASSIVE, "true"),
    };
    const struct spa_dict props = SPA_DICT_INIT_ARRAY(items);
    /* This returns a proxy before the daemon has answered. NULL means that the request could not
       be made at all, with the cause in errno; the daemon's own refusal comes through link_error. */
    slot->link = pw_core_create_object(graph->core, "link-factory", PW_TYPE_INTERFACE_Link, PW_VERSION_LINK, &props, 0);
    if (slot->link == NULL) {
        slot->refused_port = target->id;
        note(slot, "cannot link", spa_strerror(-errno));
        return;
    }
    /* Set before the listener is added, because the link's callbacks read target_port to know
       which port to refuse. link_said starts again at false since the slot may have had an earlier
       link. */
    slot->target_port = target->id;
    slot->link_said = false;
    pw_proxy_add_listener(slot->link, &slot->link_listener, &link_events, slot);
}

/* Links every slot whose two ends are there, once the target's node runs:
 * a link of the tap's would draw an idle node into the running graph and
 * set it going (a player not yet linked would play to the tap alone). */
static void update_links(TapGraph *graph)
{
    for (size_t i = 0; i < graph->slot_count; ++i) {
        Slot *slot = &graph->slots[i];
        /* Makes the function cheap to repeat: linked slots are left alone, and slots whose own
           port has not been seen, or has gone, wait. Before tap_graph_make_slots there are no
           slots and nothing happens. */
        if (slot->link != NULL || slot->own_port == SPA_ID_INVALID) {
            continue;
        }
        const GraphPort *target = target_of(graph, slot);
        const GraphNode *node = target == NULL ? NULL : node_by_id(graph, target->node_id);
        /* The running state decides only whether a link is made. A target that stops running later
           keeps the link it has. */
        if (node != NULL && node->running && target->id != slot->refused_port) {
            make_link(graph, slot, target);
        }
    }
}

/* Pairs a port with its slot by name, which works because the filter's ports are created with the
   slots' names. It is called from add_port and from tap_graph_set_own_node, so the port and the
   node's id may become known in either order. */
static void note_own_port(TapGraph *graph, const GraphPort *port)
{
    if (graph->own_node == SPA_ID_INVALID || port->node_id != graph->own_node || port->output) {
        return;
    }
    for (size_t i = 0; i < graph->slot_count; ++i) {
        if (port->name != NULL && strcmp(graph->slots[i].name, port->name) == 0) {
            graph->slots[i].own_port = port->id;
        }
    }
}

static void node_info(void *data, const struct pw_node_info *info)
{
    GraphNode *node = data;
    /* Only bound nodes, the targets, report here. A change to running is what sets off a link that
       has been waiting, through the update_links call below. */
    node->running = info->state == PW_NODE_STATE_RUNNING;
    node->output_ports = info->n_output_ports;
    node->info_known = true;
    update_links(node->graph);
    node->graph->events->changed(node->graph->data);
}

static void node_param(void *data, int seq, uint32_t id, uint32_t index, uint32_t next, const struct spa_pod *param)
{
    (void)seq, (void)index, (void)next;
    GraphNode *node = data;
    struct spa_process_latency_info info;
    /* A parameter that is absent or does not parse leaves the last good value in place. */
    if (id == SPA_PARAM_ProcessLatency && param != NULL && spa_process_latency_parse(param, &info) >= 0) {
        node->process = info;
        node->process_known = true;
    }
}

static const struct pw_node_events node_events = {
    PW_VERSION_NODE_EVENTS,
    .info = node_info,
    .param = node_param,
};

static void port_param(void *data, int seq, uint32_t id, uint32_t index, uint32_t next, const struct spa_pod *param)
{
    (void)seq, (void)index, (void)next;
    GraphPort *port = data;
    struct spa_latency_info info;
    if (id == SPA_PARAM_Latency && param != NULL && spa_latency_parse(param, &info) >= 0) {
        /* One Latency parameter describes one direction, so the two entries are filled by separate
           events and one can be known without the other. */
        port->latency[info.direction] = info;
        port->latency_known[info.direction] = true;
    }
}

static const struct pw_port_events port_events = {
    PW_VERSION_PORT_EVENTS,
    .param = port_param,
};

static bool property_is(const struct spa_dict *props, const char *key, const char *value)
{
    const char *text = spa_dict_lookup(props, key);
    return text != NULL && strcmp(text, value) == 0;
}

/* A missing property gives SPA_ID_INVALID, not 0, because 0 is a valid id. For port.id this also
   sorts such a port behind the numbered ones in node_channel. */
static uint32_t property_id(const struct spa_dict *props, const char *key)
{
    const char *text = spa_dict_lookup(props, key);
    return text == NULL ? SPA_ID_INVALID : (uint32_t)strtoul(text, NULL, 10);
}

static void add_node(TapGraph *graph, uint32_t id, const struct spa_dict *props)
{
    GraphNode *node = calloc(1, sizeof *node);
    if (node == NULL) {
        return;
    }
    node->graph = graph;
    node->id = id;
    node->name = copy_or_null(spa_dict_lookup(props, PW_KEY_NODE_NAME));
    /* New entries go to the end of the list: target_of takes the first node that fits, so this
       order makes the earliest announced of several namesakes win. */
    GraphNode **end = &graph->nodes;
    while (*end != NULL) {
        end = &(*end)->next;
    }
    *end = node;
    /* Only targets are bound, which keeps traffic from the rest of the graph away. The
       subscription delivers the current ProcessLatency and later changes to node_param. */
    if (is_target_node(graph, node->name)) {
        node->proxy = pw_registry_bind(graph->registry, id, PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, 0);
        if (node->proxy != NULL) {
            pw_node_add_listener(node->proxy, &node->listener, &node_events, node);
            uint32_t ids[] = {SPA_PARAM_ProcessLatency};
            pw_node_subscribe_params(node->proxy, ids, SPA_N_ELEMENTS(ids));
        }
    }
}

static void add_port(TapGraph *graph, uint32_t id, const struct spa_dict *props)
{
    GraphPort *port = calloc(1, sizeof *port);
    if (port == NULL) {
        return;
    }
    port->graph = graph;
    port->id = id;
    port->node_id = property_id(props, PW_KEY_NODE_ID);
    port->name = copy_or_null(spa_dict_lookup(props, PW_KEY_PORT_NAME));
    port->output = property_is(props, PW_KEY_PORT_DIRECTION, "out");
    port->monitor = property_is(props, PW_KEY_PORT_MONITOR, "true");
    port->index = property_id(props, PW_KEY_PORT_ID);
    GraphPort **end = &graph->ports;
    while (*end != NULL) {
        end = &(*end)->next;
    }
    *end = port;
    /* The port is bound only if its node is already in the list and was bound as a target. Other
       ports are still listed, as the tap's own ports have to be found among them. */
    const GraphNode *node = node_by_id(graph, port->node_id);
    if (port->output && node != NULL && node->proxy != NULL) {
        port->proxy = pw_registry_bind(graph->registry, id, PW_TYPE_INTERFACE_Port, PW_VERSION_PORT, 0);
        if (port->proxy != NULL) {
            pw_port_add_listener(port->proxy, &port->listener, &port_events, port);
            uint32_t ids[] = {SPA_PARAM_Latency};
            pw_port_subscribe_params(port->proxy, ids, SPA_N_ELEMENTS(ids));
        }
    }
    note_own_port(graph, port);
}

static void registry_global(void *data, uint32_t id, uint32_t permissions, const char *type, uint32_t version,
                            const struct spa_dict *props)
{
    (void)permissions, (void)version;
    TapGraph *graph = data;
    if (props == NULL) {
        return;
    }
    if (strcmp(type, PW_TYPE_INTERFACE_Node) == 0) {
        add_node(graph, id, props);
    } else if (strcmp(type, PW_TYPE_INTERFACE_Port) == 0) {
        add_port(graph, id, props);
    } else {
        return;
    }
    /* Links are tried before the owner is told, so `changed` sees the graph with this event fully
       worked in. */
    update_links(graph);
    graph->events->changed(graph->data);
}

/* Takes `node` out of the graph's list and frees it. */
static void free_node(GraphNode *node)
{
    for (GraphNode **at = &node->graph->nodes; *at != NULL; at = &(*at)->next) {
        if (*at == node) {
            *at = node->next;
            break;
        }
    }
    /* The listener lies inside the memory freed below, so its hook has to leave the proxy's list
       before the proxy is destroyed and the node freed. */
    if (node->proxy != NULL) {
        spa_hook_remove(&node->listener);
        pw_proxy_destroy((struct pw_proxy *)node->proxy);
    }
    free(node->name);
    free(node);
}

/* Takes `port` out of the graph's list and frees it. */
static void free_port(GraphPort *port)
{
    for (GraphPort **at = &port->graph->ports; *at != NULL; at = &(*at)->next) {
        if (*at == port) {
            *at = port->next;
            break;
        }
    }
    if (port->proxy != NULL) {
        spa_hook_remove(&port->listener);
        pw_proxy_destroy((struct pw_proxy *)port->proxy);
    }
    free(port->name);
    free(port);
}

static void registry_global_remove(void *data, uint32_t id)
{
    TapGraph *graph = data;
    /* Both lists are searched because a removal carries only the id, not the type. An id in
       neither belongs to something that was not recorded, and nothing is reported for it. */
    GraphNode *node = node_by_id(graph, id);
    GraphPort *port = port_by_id(graph, id);
    if (node == NULL && port == NULL) {
        return;
    }
    if (node != NULL) {
        free_node(node);
    }
    if (port != NULL) {
        for (size_t i = 0; i < graph->slot_count; ++i) {
            Slot *slot = &graph->slots[i];
            /* The tap's own port has gone: with no id the slot is skipped by update_links until
               note_own_port finds a port of its name again. */
            if (slot->own_port == id) {
                slot->own_port = SPA_ID_INVALID;
            }
            /* The link went with the port: the slot is free for the next. */
            if (slot->target_port == id) {
                /* If the link's own removal came first, link_removed has already dropped it and
                   told the user, so the message is not repeated here. */
                if (slot->link != NULL) {
                    drop_link(slot);
                    note(slot, "no longer reads", "the port is gone");
                }
                slot->target_port = SPA_ID_INVALID;
            }
        }
        free_port(port);
    }
    update_links(graph);
    graph->events->changed(graph->data);
}

static const struct pw_registry_events registry_events = {
    PW_VERSION_REGISTRY_EVENTS,
    .global = registry_global,
    .global_remove = registry_global_remove,
};

TapGraph *tap_graph_create(struct pw_registry *registry, struct pw_core *core, const TapOptions *options,
                           const TapGraphEvents *events, void *data)
{
    /* The listener is added last, when the graph is complete, as its callbacks get the graph as
       their data. own_node is set explicitly because the 0 left by calloc would be a valid id. */
    TapGraph *graph = calloc(1, sizeof *graph);
    if (graph == NULL) {
        return NULL;
    }
    *graph = (TapGraph){.registry = registry, .core = core, .options = options, .events = events, .data = data,
                        .own_node = SPA_ID_INVALID};
    pw_registry_add_listener(registry, &graph->registry_listener, &registry_events, graph);
    return graph;
}

void tap_graph_destroy(TapGraph *graph)
{
    if (graph == NULL) {
        return;
    }
    /* The registry's callbacks are cut off first, so none can walk the lists or slots while they
       are being taken apart. */
    spa_hook_remove(&graph->registry_listener);
    for (size_t i = 0; i < graph->slot_count; ++i) {
        drop_link(&graph->slots[i]);
        free(graph->slots[i].name);
    }
    free(graph->slots);
    /* free_node takes the head out of the list before freeing it, so each turn shortens the list
       and the loop ends; the ports below go the same way. */
    while (graph->nodes != NULL) {
        free_node(graph->nodes);
    }
    while (graph->ports != NULL) {
        free_port(graph->ports);
    }
    free(graph);
}

bool tap_graph_make_slots(TapGraph *graph)
{
    size_t count = 0;
    for (size_t i = 0; i < graph->options->stage_count; ++i) {
        count += tap_graph_stage_channels(graph, i);
    }
    /* Allocated once at its full size and not grown later, because links keep pointers to slots
       and to the listeners inside them. */
    graph->slots = calloc(count, sizeof *graph->slots);
    if (graph->slots == NULL) {
        return false;
    }
    /* No events are handled between the two passes, so the channel counts are the same as those
       summed above and the array is exactly filled. Slots lie stage by stage and channel by
       channel, the order in which the ports and buffers are made too. */
    for (size_t i = 0; i < graph->options->stage_count; ++i) {
        const uint32_t channels = tap_graph_stage_channels(graph, i);
        for (uint32_t c = 0; c < channels; ++c) {
            Slot *slot = &graph->slots[graph->slot_count];
            const char *stage = graph->options->stages[i].name;
            char name[256];
            if (channels == 1) {
                snprintf(name, sizeof name, "%s", stage);
            } else {
                snprintf(name, sizeof name, "%s_%u", stage, c + 1);
            }
            *slot = (Slot){.graph = graph, .stage = i, .channel = c, .name = strdup(name),
                           .own_port = SPA_ID_INVALID, .target_port = SPA_ID_INVALID,
                           .refused_port = SPA_ID_INVALID};
            if (slot->name == NULL) {
                return false;
            }
            /* Counted only once its name exists: after a failure slot_count covers just the
               complete slots, and tap_graph_destroy releases those. */
            ++graph->slot_count;
        }
    }
    return true;
}

size_t tap_graph_slot_count(const TapGraph *graph) { return graph->slot_count; }

const char *tap_graph_slot_name(const TapGraph *graph, size_t slot) { return graph->slots[slot].name; }

void tap_graph_set_own_node(TapGraph *graph, uint32_t node_id)
{
    if (graph->own_node == node_id) {
        return;
    }
    /* The tap's ports may have been announced before its node id was known, when note_own_port had
       to ignore them, so all listed ports are offered again. */
    graph->own_node = node_id;
    for (GraphPort *port = graph->ports; port != NULL; port = port->next) {
        note_own_port(graph, port);
    }
    update_links(graph);
}

/* Widens the range to cover this port: 4 to 6 ms joined with 3 to 5 ms gives 3 to 6 ms. As a
   conversion, 1 quantum, 240 frames and 1000000 ns at 480 frames and 48000 Hz are (480 + 240) *
   1000 / 48000 + 1 = 16 ms. */
static void combine(TapLatencyMs *into, const struct spa_latency_info *info, uint32_t quantum_frames, uint32_t rate_hz)
{
    const double min_ms = tap_latency_ms(info->min_quantum, info->min_rate, info->min_ns, quantum_frames, rate_hz);
    const double max_ms = tap_latency_ms(info->max_quantum, info->max_rate, info->max_ns, quantum_frames, rate_hz);
    /* The first range is taken as it is; compared with the zeros of a fresh struct, the minimum
       would stay at 0. */
    if (!into->known) {
        *into = (TapLatencyMs){.known = true, .min_ms = min_ms, .max_ms = max_ms};
        return;
    }
    into->min_ms = min_ms < into->min_ms ? min_ms : into->min_ms;
    into->max_ms = max_ms > into->max_ms ? max_ms : into->max_ms;
}

bool tap_graph_declared(const TapGraph *graph, size_t stage, uint32_t quantum_frames, uint32_t rate_hz,
                        TapDeclared *out)
{
    TapDeclared declared = {0};
    bool present = false;
    /* Targets are looked up afresh, not taken from the links, so a port counts as soon as it is
       there, linked or not. Before the slots are made the result is false. */
    for (size_t i = 0; i < graph->slot_count; ++i) {
        const Slot *slot = &graph->slots[i];
        const GraphPort *port = slot->stage == stage ? target_of(graph, slot) : NULL;
        if (port == NULL) {
            continue;
        }
        present = true;
        if (port->latency_known[SPA_DIRECTION_INPUT]) {
            combine(&declared.input, &port->latency[SPA_DIRECTION_INPUT], quantum_frames, rate_hz);
        }
        if (port->latency_known[SPA_DIRECTION_OUTPUT]) {
            combine(&declared.output, &port->latency[SPA_DIRECTION_OUTPUT], quantum_frames, rate_hz);
        }
        const GraphNode *node = node_by_id(graph, port->node_id);
        /* ProcessLatency belongs to the node, not the port, so the first known value stands for
           the stage and further channels do not add to it. */
        if (node != NULL && node->process_known && !declared.process_known) {
            declared.process_known = true;
            declared.process_ms = tap_latency_ms(node->process.quantum, node->process.rate, node->process.ns,
                                                 quantum_frames, rate_hz);
        }
    }
    *out = declared;
    return present;
}

size_t tap_graph_unlink_all(TapGraph *graph)
{
    size_t removed = 0;
    for (size_t i = 0; i < graph->slot_count; ++i) {
        /* Counted before drop_link clears the pointer. The daemon has only been asked to remove
           the links; a caller that needs them gone must wait for its answer. */
        removed += graph->slots[i].link != NULL;
        drop_link(&graph->slots[i]);
        /* No link is made again while the tap ends. */
        graph->slots[i].own_port = SPA_ID_INVALID;
    }
    return removed;
}
