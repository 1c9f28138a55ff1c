/*
 * Translates between GStreamer's raw audio formats and the library's format codes, with the table
 * adm_plain_formats as the one source for both directions. gst_format_at derives a GstAudioFormat
 * from a row and adm_format_code searches the rows for a given one; the template caps, the
 * readable list and the layout read from caps all rest on these two.
 */
#include "adm_format.h"

#include "adm_plain_formats.h"
#include "vemoadm/vemo_adm.h"

#define FORMAT_COUNT ADM_PLAIN_FORMAT_COUNT

/* GStreamer's form of the i-th plain library format. */
static GstAudioFormat gst_format_at(gsize i)
{
    const AdmPlainFormat plain = adm_plain_formats[i];
    /* Three bytes a sample give width 24 and depth 24, which is the packed S24LE and not S24_32LE,
       whose samples take four bytes. */
    const gint bits = (gint)ADMBytesPerSample(plain.code) * 8;
    if (plain.kind == ADM_PCM_FLOAT) {
        return bits == 32 ? GST_AUDIO_FORMAT_F32LE : GST_AUDIO_FORMAT_UNKNOWN;
    }
    return gst_audio_format_build_integer(plain.kind == ADM_PCM_SIGNED, G_LITTLE_ENDIAN, bits, bits);
}

/* The library's format code of `format`, or ADM_FORMAT_INVALID. */
static gint32 adm_format_code(GstAudioFormat format)
{
    for (gsize i = 0; i < FORMAT_COUNT; ++i) {
        /* A row GStreamer has no format for would also yield UNKNOWN, so without the first test an
           unknown format could match that row and get its code. */
        if (format != GST_AUDIO_FORMAT_UNKNOWN && gst_format_at(i) == format) {
            return adm_plain_formats[i].code;
        }
    }
    return ADM_FORMAT_INVALID;
}

GstCaps *adm_raw_caps(void)
{
    GString *list = g_string_new("{ ");
    for (gsize i = 0; i < FORMAT_COUNT; ++i) {
        g_string_append_printf(list, "%s%s", i == 0 ? "" : ", ", gst_audio_format_to_string(gst_format_at(i)));
    }
    g_string_append(list, " }");
    gchar *text = g_strdup_printf("audio/x-raw, format = (string) %s, rate = " GST_AUDIO_RATE_RANGE
                                  ", channels = " GST_AUDIO_CHANNELS_RANGE ", layout = (string) interleaved",
                                  list->str);
    GstCaps *caps = gst_caps_from_string(text);
    g_free(text);
    g_string_free(list, TRUE);
    return caps;
}

const gchar *adm_formats_text(void)
{
    static gchar *text;
    /* One thread builds the text while others wait here; the leave call publishes it, and it must
       not be freed after that. */
    if (g_once_init_enter(&text)) {
        GString *made = g_string_new(NULL);
        for (gsize i = 0; i < FORMAT_COUNT; ++i) {
            const gchar *separator = i == 0 ? "" : i + 1 == FORMAT_COUNT ? " or " : ", ";
            g_string_append_printf(made, "%s%s", separator, gst_audio_format_to_string(gst_format_at(i)));
        }
        g_once_init_leave(&text, g_string_free(made, FALSE));
    }
    return text;
}

gboolean adm_layout_from_caps(const GstCaps *caps, AdmRawLayout *layout)
{
    if (gst_caps_get_size(caps) == 0) {
        return FALSE;
    }
    const GstStructure *s = gst_caps_get_structure(caps, 0);
    const gchar *name = gst_structure_get_string(s, "format");
    /* Filled in a local and copied out at the end, so *layout is untouched when FALSE is returned. */
    AdmRawLayout read = {.format = name != NULL ? gst_audio_format_from_string(name) : GST_AUDIO_FORMAT_UNKNOWN};
    read.code = adm_format_code(read.format);
    if (read.code == ADM_FORMAT_INVALID || !gst_structure_get_int(s, "rate", &read.rate_hz) ||
        !gst_structure_get_int(s, "channels", &read.channels) || read.rate_hz <= 0 || read.channels <= 0) {
        return FALSE;
    }
    read.info = gst_audio_format_get_info(read.format);
    /* Stereo S16LE gives 2 * 2 = 4 bytes. */
    read.frame_bytes = (gsize)read.channels * ADMBytesPerSample(read.code);
    *layout = read;
    return TRUE;
}
