/*
 * Keeps a mutex-guarded array of distinct probe/handle pairs, so that a handle's detectors go only
 * with its last pair. Joining appends a pair; leaving deletes the probe's pairs and searches the
 * rest for each handle. The library is called with the lock held, so its switching follows the
 * order of the array's changes.
 */
#include "adm_live_handles.h"

#include <pthread.h>
#include <stdlib.h>

#include "vemoadm/vemo_adm.h"

typedef struct {
    const void *probe;
    int32_t io_handle;
} Member;

/* Guards everything below. */
static pthread_mutex_t members_lock = PTHREAD_MUTEX_INITIALIZER;
static Member *members;
static size_t member_count;
static size_t member_capacity;

static bool handle_fed(int32_t io_handle)
{
    for (size_t i = 0; i < member_count; ++i) {
        if (members[i].io_handle == io_handle) {
            return true;
        }
    }
    return false;
}

static bool make_room(void)
{
    if (member_count < member_capacity) {
        return true;
    }
    const size_t capacity = member_capacity == 0 ? 8 : member_capacity * 2;
    /* Kept apart from members until it succeeds: on failure the old array and its pairs stay
       valid. */
    Member *grown = realloc(members, capacity * sizeof *grown);
    if (grown == NULL) {
        return false;
    }
    members = grown;
    member_capacity = capacity;
    return true;
}

bool adm_live_handles_join(const void *probe, int32_t io_handle)
{
    pthread_mutex_lock(&members_lock);
    bool first = true;
    for (size_t i = 0; i < member_count; ++i) {
        if (members[i].probe == probe) {
            if (members[i].io_handle == io_handle) {
                pthread_mutex_unlock(&members_lock);
                return true;
            }
            /* The probe is already running, so its further handle is stored without another
               EnableADM. */
            first = false;
        }
    }
    const bool stored = make_room();
    if (stored) {
        members[member_count++] = (Member){probe, io_handle};
        if (first) {
            EnableADM();
        }
    }
    pthread_mutex_unlock(&members_lock);
    return stored;
}

void adm_live_handles_leave(const void *probe)
{
    pthread_mutex_lock(&members_lock);
    bool ended = false;
    size_t i = 0;
    while (i < member_count) {
        const Member m = members[i];
        if (m.probe != probe) {
            ++i;
            continue;
        }
        /* The last pair fills the gap, so i stays put to examine it next. Removal comes before the
           search, or the probe's own pair would count as still feeding the handle. */
        members[i] = members[--member_count]; /* order does not matter */
        if (!handle_fed(m.io_handle)) {
            DisableADMByHandle(m.io_handle);
            ended = true;
        }
    }
    if (ended && member_count > 0) {
        EnableADM();
    }
    if (member_count == 0) {
        /* Nothing stays allocated once the last probe has left, so a
         * plugin unloaded afterwards leaks nothing. */
        free(members);
        members = NULL;
        member_capacity = 0;
    }
    pthread_mutex_unlock(&members_lock);
}
