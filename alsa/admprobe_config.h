/* The keys of an admprobe PCM's definition:
 *   pcm.NAME { type admprobe  slave.pcm "SLAVE"  stage "STAGE"  handle N }
 * Every refusal is reported with SNDERR, naming the PCM and the key. */
#ifndef ADMPROBE_CONFIG_H
#define ADMPROBE_CONFIG_H

#include <alsa/asoundlib.h>
#include <stdint.h>

typedef struct AdmProbeConfig {
    snd_config_t *slave; /* the "slave" node, for snd_pcm_extplug_create */
    const char *stage;   /* the PCM's name unless given */
    int32_t io_handle;   /* 0 unless given */
} AdmProbeConfig;

/* Reads `conf`, the definition of the PCM `pcm_name`. The results point
 * into `conf` or at `pcm_name`. 0, or -EINVAL for a missing slave.pcm, a
 * stage that is not a non-empty string, a handle that is not a 32-bit
 * integer or a key of its own it does not know. */
int admprobe_config_read(const char *pcm_name, snd_config_t *conf, AdmProbeConfig *out);

/* The slave as a message names it, written into `text` (cut to `size`):
 * slave.pcm "NAME" for a PCM named there, slave.pcm { type TYPE } for one
 * defined there, slave pcm_slave.NAME for a slave definition named by
 * `slave`. `slave` is AdmProbeConfig's. */
void admprobe_config_slave_text(snd_config_t *slave, char *text, size_t size);

#endif
