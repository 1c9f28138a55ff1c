#include "adm_probe_format.h"

gint32 adm_probe_format_code(GstAudioFormat format)
{
    switch (format) {
    case GST_AUDIO_FORMAT_S16LE:
        return 1;
    case GST_AUDIO_FORMAT_U8:
        return 2;
    case GST_AUDIO_FORMAT_S32LE:
        return 3;
    case GST_AUDIO_FORMAT_F32LE:
        return 5;
    case GST_AUDIO_FORMAT_S24LE: /* three bytes per sample, packed */
        return 6;
    default:
        return -1;
    }
}
