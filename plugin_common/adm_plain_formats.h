/* The library's sample formats that hosts carry as plain little-endian PCM,
 * in the order a probe prefers them, and what kind of number each sample
 * is: each host plugin names them in its host's own terms from this one
 * list, a sample's width from the library's (ADMBytesPerSample, every bit
 * of it used). The other codes (8.24 fixed point, IEC 61937 words, the
 * 0x3D... aliases) have no plain host format of their own. */
#ifndef ADM_PLAIN_FORMATS_H
#define ADM_PLAIN_FORMATS_H

#include <stdint.h>

#include "vemoadm/vemo_adm.h"

typedef enum AdmPcmKind { ADM_PCM_SIGNED, ADM_PCM_UNSIGNED, ADM_PCM_FLOAT } AdmPcmKind;

/* The list: X(code, kind) for each format, in order. */
#define ADM_PLAIN_FORMATS(X)                \
    X(ADM_FORMAT_S16, ADM_PCM_SIGNED)       \
    X(ADM_FORMAT_U8, ADM_PCM_UNSIGNED)      \
    X(ADM_FORMAT_S32, ADM_PCM_SIGNED)       \
    X(ADM_FORMAT_F32, ADM_PCM_FLOAT)        \
    X(ADM_FORMAT_S24_PACKED, ADM_PCM_SIGNED)

/* ADM_PLAIN_FORMAT_COUNT: how many there are. */
#define ADM_PLAIN_FORMAT_INDEX_(code, kind) ADM_PLAIN_INDEX_##code,
enum { ADM_PLAIN_FORMATS(ADM_PLAIN_FORMAT_INDEX_) ADM_PLAIN_FORMAT_COUNT };
#undef ADM_PLAIN_FORMAT_INDEX_

typedef struct AdmPlainFormat {
    int32_t code;
    AdmPcmKind kind;
} AdmPlainFormat;

#ifdef __cplusplus
extern "C" {
#endif

/* The list as an array of ADM_PLAIN_FORMAT_COUNT. */
extern const AdmPlainFormat adm_plain_formats[ADM_PLAIN_FORMAT_COUNT];

#ifdef __cplusplus
}
#endif

#endif
