/*
 * Maps the library's plain formats to ALSA's and back. The three public functions all go through
 * alsa_format_at over one table, so the formats offered to the hardware side, named in messages
 * and turned into codes stay in step.
 */
#include "admprobe_format.h"

#include <stdio.h>

#include "adm_plain_formats.h"
#include "vemoadm/vemo_adm.h"

#define FORMAT_COUNT ADM_PLAIN_FORMAT_COUNT

/* ALSA's form of the i-th plain library format. */
static snd_pcm_format_t alsa_format_at(size_t i)
{
    const AdmPlainFormat plain = adm_plain_formats[i];
    const int bits = (int)ADMBytesPerSample(plain.code) * 8;
    if (plain.kind == ADM_PCM_FLOAT) {
        return bits == 32 ? SND_PCM_FORMAT_FLOAT_LE : SND_PCM_FORMAT_UNKNOWN;
    }
    /* Width equals storage size, so three-byte samples become the packed S24_3LE, not 24 bits in a
       four-byte word. */
    return snd_pcm_build_linear_format(bits, bits, plain.kind == ADM_PCM_UNSIGNED, 0);
}

int admprobe_format_constrain(snd_pcm_extplug_t *ext)
{
    unsigned int list[FORMAT_COUNT];
    for (size_t i = 0; i < FORMAT_COUNT; ++i) {
        list[i] = (unsigned int)alsa_format_at(i);
    }
    return snd_pcm_extplug_set_param_list(ext, SND_PCM_EXTPLUG_HW_FORMAT, FORMAT_COUNT, list);
}

const char *admprobe_formats_text(char *text, size_t bytes)
{
    size_t used = 0;
    text[0] = '\0';
    for (size_t i = 0; i < FORMAT_COUNT && used < bytes; ++i) {
        const char *separator = i == 0 ? "" : i + 1 == FORMAT_COUNT ? " or " : ", ";
        const int n = snprintf(text + used, bytes - used, "%s%s", separator, snd_pcm_format_name(alsa_format_at(i)));
        /* snprintf returns the length it wanted, so a cut name takes used to bytes or beyond and
           ends the loop. */
        used = n < 0 ? bytes : used + (size_t)n;
    }
    return text;
}

int32_t admprobe_format_code(snd_pcm_format_t format)
{
    for (size_t i = 0; i < FORMAT_COUNT; ++i) {
        /* Without the first test, an unknown format would match a table entry that has no ALSA
           form. */
        if (format != SND_PCM_FORMAT_UNKNOWN && alsa_format_at(i) == format) {
            return adm_plain_formats[i].code;
        }
    }
    return ADM_FORMAT_INVALID;
}
