#include "adm_format.h"

#include "vemoadm/vemo_adm.h"

/* GStreamer's form of each library format it has one for, in the order
 * negotiation prefers them. */
static const struct {
    GstAudioFormat format;
    gint32 code;
} formats[] = {
    {GST_AUDIO_FORMAT_S16LE, ADM_FORMAT_S16},
    {GST_AUDIO_FORMAT_U8, ADM_FORMAT_U8},
    {GST_AUDIO_FORMAT_S32LE, ADM_FORMAT_S32},
    {GST_AUDIO_FORMAT_F32LE, ADM_FORMAT_F32},
    {GST_AUDIO_FORMAT_S24LE, ADM_FORMAT_S24_PACKED}, /* three bytes per sample, packed */
};

#define FORMAT_COUNT G_N_ELEMENTS(formats)

/* The library's format code of `format`, or ADM_FORMAT_INVALID. */
static gint32 adm_format_code(GstAudioFormat format)
{
    for (gsize i = 0; i < FORMAT_COUNT; ++i) {
        if (formats[i].format == format) {
            return formats[i].code;
        }
    }
    return ADM_FORMAT_INVALID;
}

GstCaps *adm_raw_caps(void)
{
    GString *list = g_string_new("{ ");
    for (gsize i = 0; i < FORMAT_COUNT; ++i) {
        g_string_append_printf(list, "%s%s", i == 0 ? "" : ", ", gst_audio_format_to_string(formats[i].format));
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
    if (g_once_init_enter(&text)) {
        GString *made = g_string_new(NULL);
        for (gsize i = 0; i < FORMAT_COUNT; ++i) {
            const gchar *separator = i == 0 ? "" : i + 1 == FORMAT_COUNT ? " or " : ", ";
            g_string_append_printf(made, "%s%s", separator, gst_audio_format_to_string(formats[i].format));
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
    AdmRawLayout read = {.format = name != NULL ? gst_audio_format_from_string(name) : GST_AUDIO_FORMAT_UNKNOWN};
    read.code = adm_format_code(read.format);
    if (read.code == ADM_FORMAT_INVALID || !gst_structure_get_int(s, "rate", &read.rate_hz) ||
        !gst_structure_get_int(s, "channels", &read.channels) || read.rate_hz <= 0 || read.channels <= 0) {
        return FALSE;
    }
    read.info = gst_audio_format_get_info(read.format);
    read.frame_bytes = (gsize)read.channels * ADMBytesPerSample(read.code);
    *layout = read;
    return TRUE;
}
