/*
 * Turns the definition of an admprobe PCM into an AdmProbeConfig. admprobe_config_read sets
 * defaults, walks the keys and passes the values of stage and handle to helpers that check them;
 * the first bad key ends the walk with a negative code, already reported through SNDERR. Nothing
 * is copied: the results borrow nodes and strings, so the configuration tree must stay alive while
 * they are in use.
 */
#include "admprobe_config.h"

#include <errno.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* A handle given as text too, as ALSA's own keys take numbers. */
static int read_integer(snd_config_t *node, long long *out)
{
    switch (snd_config_get_type(node)) {
    case SND_CONFIG_TYPE_INTEGER: {
        long value = 0;
        const int err = snd_config_get_integer(node, &value);
        *out = value;
        return err;
    }
    case SND_CONFIG_TYPE_INTEGER64:
        return snd_config_get_integer64(node, out);
    case SND_CONFIG_TYPE_STRING: {
        const char *text = NULL;
        if (snd_config_get_string(node, &text) < 0 || text == NULL) {
            return -EINVAL;
        }
        char *end = NULL;
        /* strtoll reports overflow through errno and does not reset it on success, so it is
           cleared first. The whole text must be a base-10 number: "12" gives 12, while "", "12ms"
           and "0x10" give -EINVAL, the last because parsing stops at the x. */
        errno = 0;
        *out = strtoll(text, &end, 10);
        return end != text && *end == '\0' && errno == 0 ? 0 : -EINVAL;
    }
    default:
        return -EINVAL;
    }
}

static int read_handle(const char *pcm_name, snd_config_t *node, int32_t *out)
{
    long long value = 0;
    /* The range is checked before the cast: 2147483648 is refused here instead of being narrowed
       into some other handle. A refused value leaves the caller's field as it was. */
    if (read_integer(node, &value) < 0 || value < INT32_MIN || value > INT32_MAX) {
        SNDERR("admprobe PCM %s: handle must be an integer from %d to %d", pcm_name, INT32_MIN, INT32_MAX);
        return -EINVAL;
    }
    *out = (int32_t)value;
    return 0;
}

static int read_stage(const char *pcm_name, snd_config_t *node, const char **out)
{
    const char *stage = NULL;
    if (snd_config_get_string(node, &stage) < 0 || stage == NULL || stage[0] == '\0') {
        SNDERR("admprobe PCM %s: stage must be a non-empty string", pcm_name);
        return -EINVAL;
    }
    *out = stage;
    return 0;
}

/* A compound slave must name its PCM; a string names a pcm_slave
 * definition, which snd_pcm_extplug_create looks up. */
static int check_slave(const char *pcm_name, snd_config_t *slave)
{
    snd_config_t *pcm = NULL;
    /* The null test comes first because the type lookup needs a node. Only the presence of pcm is
       checked, not what it holds. */
    if (slave == NULL || (snd_config_get_type(slave) == SND_CONFIG_TYPE_COMPOUND &&
                          snd_config_search(slave, "pcm", &pcm) < 0)) {
        SNDERR("admprobe PCM %s: slave.pcm is missing (the PCM the audio passes on to)", pcm_name);
        return -EINVAL;
    }
    return 0;
}

/* The keys every PCM definition may hold. */
static bool generic_key(const char *id)
{
    return strcmp(id, "comment") == 0 || strcmp(id, "type") == 0 || strcmp(id, "hint") == 0;
}

int admprobe_config_read(const char *pcm_name, snd_config_t *conf, AdmProbeConfig *out)
{
    *out = (AdmProbeConfig){.slave = NULL, .stage = pcm_name, .io_handle = 0};
    snd_config_iterator_t i;
    snd_config_iterator_t next;
    snd_config_for_each(i, next, conf)
    {
        snd_config_t *node = snd_config_iterator_entry(i);
        const char *id = NULL;
        if (snd_config_get_id(node, &id) < 0 || generic_key(id)) {
            continue;
        }
        int err = 0;
        if (strcmp(id, "slave") == 0) {
            out->slave = node;
        } else if (strcmp(id, "stage") == 0) {
            err = read_stage(pcm_name, node, &out->stage);
        } else if (strcmp(id, "handle") == 0) {
            err = read_handle(pcm_name, node, &out->io_handle);
        } else {
            SNDERR("admprobe PCM %s: unknown field %s (it takes slave.pcm, stage and handle)", pcm_name, id);
            err = -EINVAL;
        }
        if (err < 0) {
            return err;
        }
    }
    /* Keys can come in any order, so a missing slave is known only once the walk is over. */
    return check_slave(pcm_name, out->slave);
}

void admprobe_config_slave_text(snd_config_t *slave, char *text, size_t size)
{
    const char *name = NULL;
    if (snd_config_get_string(slave, &name) == 0) {
        snprintf(text, size, "slave pcm_slave.%s", name);
        return;
    }
    snd_config_t *pcm = NULL;
    snd_config_t *type_node = NULL;
    const char *type = NULL;
    /* The search sets pcm even when its value is not a string, which lets the next branch look for
       a type inside it. A pcm still null means there is nothing to search. */
    if (snd_config_search(slave, "pcm", &pcm) == 0 && snd_config_get_string(pcm, &name) == 0) {
        snprintf(text, size, "slave.pcm \"%s\"", name);
    } else if (pcm != NULL && snd_config_search(pcm, "type", &type_node) == 0 &&
               snd_config_get_string(type_node, &type) == 0) {
        snprintf(text, size, "slave.pcm { type %s }", type);
    } else {
        snprintf(text, size, "slave.pcm");
    }
}
