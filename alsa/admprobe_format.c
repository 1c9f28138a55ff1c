/*
 * Pairs ALSA sample formats with the library's codes in one table, which serves both the list of
 * accepted formats and the lookup of a code.
 */
#include "admprobe_format.h"

#include "vemoadm/vemo_adm.h"

/* Keep the rows in the order of ADMPROBE_FORMATS_TEXT; ADMPROBE_FORMAT_COUNT sizes this table and
   bounds both loops, so it changes with them. */
static const struct {
    snd_pcm_format_t alsa;
    int32_t code;
} formats[ADMPROBE_FORMAT_COUNT] = {
    {SND_PCM_FORMAT_S16_LE, ADM_FORMAT_S16},
    {SND_PCM_FORMAT_U8, ADM_FORMAT_U8},
    {SND_PCM_FORMAT_S32_LE, ADM_FORMAT_S32},
    {SND_PCM_FORMAT_FLOAT_LE, ADM_FORMAT_F32},
    {SND_PCM_FORMAT_S24_3LE, ADM_FORMAT_S24_PACKED}, /* three bytes per sample, packed */
};

void admprobe_formats(unsigned int out[ADMPROBE_FORMAT_COUNT])
{
    for (unsigned int i = 0; i < ADMPROBE_FORMAT_COUNT; ++i) {
        out[i] = (unsigned int)formats[i].alsa;
    }
}

int32_t admprobe_format_code(snd_pcm_format_t format)
{
    for (unsigned int i = 0; i < ADMPROBE_FORMAT_COUNT; ++i) {
        if (formats[i].alsa == format) {
            return formats[i].code;
        }
    }
    return ADM_FORMAT_INVALID;
}
