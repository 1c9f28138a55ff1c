#include "admprobe_pairs.h"

#include <pthread.h>
#include <string.h>

/* Guards the list. */
static pthread_mutex_t pairs_lock = PTHREAD_MUTEX_INITIALIZER;
static AdmProbePair *pairs;

/* The forking thread holds the lock across a fork, so that the child,
 * whose only thread it is, inherits the list whole and the lock free.
 * glibc drops the handlers when the module is unloaded. */
static void lock_pairs(void) { pthread_mutex_lock(&pairs_lock); }
static void unlock_pairs(void) { pthread_mutex_unlock(&pairs_lock); }
__attribute__((constructor)) static void handle_forks(void) { pthread_atfork(lock_pairs, unlock_pairs, unlock_pairs); }

bool admprobe_pairs_join(AdmProbePair *pair)
{
    lock_pairs();
    bool shared = false;
    if (!pair->listed) {
        for (const AdmProbePair *p = pairs; p != NULL && !shared; p = p->next) {
            shared = p->io_handle == pair->io_handle && strcmp(p->stage, pair->stage) == 0;
        }
        pair->next = pairs;
        pairs = pair;
        pair->listed = true;
    }
    unlock_pairs();
    return shared;
}

void admprobe_pairs_leave(AdmProbePair *pair)
{
    lock_pairs();
    for (AdmProbePair **p = &pairs; *p != NULL; p = &(*p)->next) {
        if (*p == pair) {
            *p = pair->next;
            pair->listed = false;
            break;
        }
    }
    unlock_pairs();
}
