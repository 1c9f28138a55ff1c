/* Which ALSA sample formats the library reads, and under which code. */
#ifndef ADMPROBE_FORMAT_H
#define ADMPROBE_FORMAT_H

#include <alsa/asoundlib.h>
#include <stdint.h>

/* The formats whose samples mean exactly what the library's code for them
 * means, as text for people. */
#define ADMPROBE_FORMATS_TEXT "S16_LE, U8, S32_LE, FLOAT_LE or S24_3LE"
#define ADMPROBE_FORMAT_COUNT 5

/* The ALSA formats of the text above, in its order. */
void admprobe_formats(unsigned int formats[ADMPROBE_FORMAT_COUNT]);

/* The library's format code of `format`, or ADM_FORMAT_INVALID when it has
 * none. */
int32_t admprobe_format_code(snd_pcm_format_t format);

#endif
