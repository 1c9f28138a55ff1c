#include "admprobe_opening.h"

#include <errno.h>
#include <pthread.h>
#include <stdbool.h>
#include <string.h>

static pthread_once_t key_once = PTHREAD_ONCE_INIT;
static pthread_key_t innermost_key;
static bool key_made;

static void make_key(void) { key_made = pthread_key_create(&innermost_key, NULL) == 0; }

/* Every record is gone by then: each open ends its own before it returns. */
__attribute__((destructor)) static void forget_key(void)
{
    if (key_made) {
        pthread_key_delete(innermost_key);
    }
}

int admprobe_opening_enter(AdmProbeOpening *opening, const char *name)
{
    opening->name = name;
    opening->outer = NULL;
    /* Without the key there is no record to check: the open goes ahead as
     * alsa-lib's own PCMs do. */
    if (pthread_once(&key_once, make_key) != 0 || !key_made) {
        return 0;
    }
    const AdmProbeOpening *innermost = pthread_getspecific(innermost_key);
    int probes = 0;
    for (const AdmProbeOpening *o = innermost; o != NULL; o = o->outer) {
        if (name != NULL && o->name != NULL && strcmp(o->name, name) == 0) {
            return -ELOOP;
        }
        ++probes;
    }
    if (probes >= ADMPROBE_CHAIN_MAX_PROBES) {
        return -EINVAL;
    }
    opening->outer = innermost;
    /* A record that cannot be kept (out of memory) leaves only the opens
     * inside this one unchecked. */
    (void)pthread_setspecific(innermost_key, opening);
    return 0;
}

void admprobe_opening_leave(const AdmProbeOpening *opening)
{
    if (key_made && pthread_getspecific(innermost_key) == opening) {
        pthread_setspecific(innermost_key, opening->outer);
    }
}
