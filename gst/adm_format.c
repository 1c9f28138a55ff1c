/*
 * Reads the first structure of raw audio caps into a layout: sample format, library code, rate,
 * channels and frame size. The result is built in a local copy and stored only once every check
 * has passed, so a refused call leaves the caller's layout as it was.
 */
#include "adm_format.h"

#include "vemoadm/vemo_adm.h"

/* The library's format code of `format`, or ADM_FORMAT_INVALID. */
static gint32 adm_format_code(GstAudioFormat format)
{
    switch (format) {
    case GST_AUDIO_FORMAT_S16LE:
        return ADM_FORMAT_S16;
    case GST_AUDIO_FORMAT_U8:
        return ADM_FORMAT_U8;
    case GST_AUDIO_FORMAT_S32LE:
        return ADM_FORMAT_S32;
    case GST_AUDIO_FORMAT_F32LE:
        return ADM_FORMAT_F32;
    case GST_AUDIO_FORMAT_S24LE: /* three bytes per sample, packed */
        return ADM_FORMAT_S24_PACKED;
    default:
        return ADM_FORMAT_INVALID;
    }
}

gboolean adm_layout_from_caps(const GstCaps *caps, AdmRawLayout *layout)
{
    if (gst_caps_get_size(caps) == 0) {
        return FALSE;
    }
    const GstStructure *s = gst_caps_get_structure(caps, 0);
    const gchar *name = gst_structure_get_string(s, "format");
    /* A missing format string becomes UNKNOWN, which maps to ADM_FORMAT_INVALID and is refused
       below. */
    AdmRawLayout read = {.format = name != NULL ? gst_audio_format_from_string(name) : GST_AUDIO_FORMAT_UNKNOWN};
    read.code = adm_format_code(read.format);
    if (read.code == ADM_FORMAT_INVALID || !gst_structure_get_int(s, "rate", &read.rate_hz) ||
        !gst_structure_get_int(s, "channels", &read.channels) || read.rate_hz <= 0 || read.channels <= 0) {
        return FALSE;
    }
    read.info = gst_audio_format_get_info(read.format);
    /* Stereo S24LE: 2 * 24 / 8 = 6 bytes. */
    read.frame_bytes = (gsize)read.channels * (gsize)GST_AUDIO_FORMAT_INFO_WIDTH(read.info) / 8;
    *layout = read;
    return TRUE;
}
