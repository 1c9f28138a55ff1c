/* Which ALSA sample formats the library reads, and under which code. */
#ifndef ADMPROBE_FORMAT_H
#define ADMPROBE_FORMAT_H

#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <stddef.h>
#include <stdint.h>

/* Lets through the hardware side of `ext` only the ALSA formats the library
 * reads: those whose samples mean exactly what the library's code for them
 * means. 0 or a negative errno. */
int admprobe_format_constrain(snd_pcm_extplug_t *ext);

/* Those formats' names for people, "S16_LE, U8, S32_LE, FLOAT_LE or S24_3LE", into
 * `text` of `bytes` bytes (cut to fit, always terminated); returns `text`. */
const char *admprobe_formats_text(char *text, size_t bytes);

/* The library's format code of `format`, or ADM_FORMAT_INVALID when it has
 * none. */
int32_t admprobe_format_code(snd_pcm_format_t format);

#endif
