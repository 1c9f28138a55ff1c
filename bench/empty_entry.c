/*
 * Ignores its arguments and returns, so timing it measures only the call.
 */
#include "empty_entry.h"

void AdmBenchEmptyEntry(int32_t ioHandle, const char *stage, const ADMAudioConfig *cfg, const void *data,
                        uint64_t size)
{
    (void)ioHandle;
    (void)stage;
    (void)cfg;
    (void)data;
    (void)size;
}
