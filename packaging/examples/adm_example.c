#include <stdint.h>
#include <string.h>

#include "vemoadm/vemo_adm.h"

/* One stream (io handle 13) at one stage, 48 kHz mono signed 16-bit
 * (format code 1) in 10 ms buffers: a burst peaking at frame 96 of the
 * sixth buffer, then silence. */
int main(void)
{
    const ADMAudioConfig cfg = {.channels = 1, .sampleRate = 48000, .format = 1};
    int16_t pcm[480];

    EnableADM(); /* on when audio.latencymeas.debug is "1" */
    for (int i = 0; i < 30; ++i) {
        memset(pcm, 0, sizeof pcm);
        if (i == 5) {
            pcm[96] = 16000;
        }
        ADMDetect(13, "render", &cfg, pcm, sizeof pcm); /* the first call opens the detector */
    }
    DisableADMByHandle(13);
    return 0;
}
