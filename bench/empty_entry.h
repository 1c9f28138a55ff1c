/* A function shaped like ADMDetect that does nothing: the cost of the call
 * itself, the floor of ADMDetect while measurement is off. */
#ifndef VEMO_BENCH_EMPTY_ENTRY_H
#define VEMO_BENCH_EMPTY_ENTRY_H

#include "vemoadm/vemo_adm.h"

#ifdef __cplusplus
extern "C" {
#endif

void AdmBenchEmptyEntry(int32_t ioHandle, const char *stage, const ADMAudioConfig *cfg, const void *data,
                        uint64_t size);

#ifdef __cplusplus
}
#endif

#endif
