/*
 * Keeps one process-wide list of which probe feeds which IO handle and turns its changes into
 * library calls. Joining enables on a probe's first handle; leaving drops the probe's entries and
 * disables each handle that no other entry still names. The mutex is held across the library calls
 * too, so a join and a leave cannot interleave.
 */
#include "adm_probe_streams.h"

#include <pthread.h>

#include "vemoadm/vemo_adm.h"

typedef struct {
    gconstpointer probe;
    gint32 io_handle;
} Member;

/* A pthread mutex rather than a GMutex: ThreadSanitizer sees it. */
static pthread_mutex_t members_lock = PTHREAD_MUTEX_INITIALIZER;
static GArray *members; /* of Member, guarded by members_lock */

static gboolean handle_fed(gint32 io_handle)
{
    for (guint i = 0; i < members->len; ++i) {
        if (g_array_index(members, Member, i).io_handle == io_handle) {
            return TRUE;
        }
    }
    return FALSE;
}

void adm_probe_streams_join(gconstpointer probe, gint32 io_handle)
{
    pthread_mutex_lock(&members_lock);
    if (members == NULL) {
        members = g_array_new(FALSE, FALSE, sizeof(Member));
    }
    /* Joining with 5, then 7, then 5 again leaves two entries and makes one EnableADM call. */
    gboolean first = TRUE;
    for (guint i = 0; i < members->len; ++i) {
        const Member *m = &g_array_index(members, Member, i);
        if (m->probe == probe) {
            if (m->io_handle == io_handle) {
                pthread_mutex_unlock(&members_lock);
                return;
            }
            first = FALSE;
        }
    }
    const Member joined = {probe, io_handle};
    g_array_append_val(members, joined);
    if (first) {
        EnableADM();
    }
    pthread_mutex_unlock(&members_lock);
}

void adm_probe_streams_leave(gconstpointer probe)
{
    pthread_mutex_lock(&members_lock);
    gboolean ended = FALSE;
    guint i = 0;
    while (members != NULL && i < members->len) {
        /* A copy, since the removal moves the next entry into this slot; i stays put to look at
           that one. */
        const Member m = g_array_index(members, Member, i);
        if (m.probe != probe) {
            ++i;
            continue;
        }
        g_array_remove_index(members, i);
        /* Asked after the removal, so the entry just dropped does not count. */
        if (!handle_fed(m.io_handle)) {
            DisableADMByHandle(m.io_handle);
            ended = TRUE;
        }
    }
    if (ended && members->len > 0) {
        EnableADM();
    }
    pthread_mutex_unlock(&members_lock);
}
