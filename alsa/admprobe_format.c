#include "admprobe_format.h"

#include <stdio.h>

#include "vemoadm/vemo_adm.h"

/* ALSA's form of each library format it has one for. */
static const struct {
    snd_pcm_format_t alsa;
    int32_t code;
} formats[] = {
    {SND_PCM_FORMAT_S16_LE, ADM_FORMAT_S16},
    {SND_PCM_FORMAT_U8, ADM_FORMAT_U8},
    {SND_PCM_FORMAT_S32_LE, ADM_FORMAT_S32},
    {SND_PCM_FORMAT_FLOAT_LE, ADM_FORMAT_F32},
    {SND_PCM_FORMAT_S24_3LE, ADM_FORMAT_S24_PACKED}, /* three bytes per sample, packed */
};

#define FORMAT_COUNT (sizeof formats / sizeof formats[0])

int admprobe_format_constrain(snd_pcm_extplug_t *ext)
{
    unsigned int list[FORMAT_COUNT];
    for (size_t i = 0; i < FORMAT_COUNT; ++i) {
        list[i] = (unsigned int)formats[i].alsa;
    }
    return snd_pcm_extplug_set_param_list(ext, SND_PCM_EXTPLUG_HW_FORMAT, FORMAT_COUNT, list);
}

const char *admprobe_formats_text(char *text, size_t bytes)
{
    size_t used = 0;
    text[0] = '\0';
    for (size_t i = 0; i < FORMAT_COUNT && used < bytes; ++i) {
        const char *separator = i == 0 ? "" : i + 1 == FORMAT_COUNT ? " or " : ", ";
        const int n = snprintf(text + used, bytes - used, "%s%s", separator, snd_pcm_format_name(formats[i].alsa));
        used = n < 0 ? bytes : used + (size_t)n;
    }
    return text;
}

int32_t admprobe_format_code(snd_pcm_format_t format)
{
    for (size_t i = 0; i < FORMAT_COUNT; ++i) {
        if (formats[i].alsa == format) {
            return formats[i].code;
        }
    }
    return ADM_FORMAT_INVALID;
}
