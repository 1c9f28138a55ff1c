/* The plugin: admprobe, which hands a pipeline's buffers to libVemoADM, and
 * admtestsrc, which makes the signal it finds. */
#include <gst/gst.h>

#include "gstadmprobe.h"
#include "gstadmtestsrc.h"
#include "vemoadm/vemo_adm_version.h"

#define PACKAGE "VemoADM"

static gboolean plugin_init(GstPlugin *plugin)
{
    const gboolean probe = GST_ELEMENT_REGISTER(admprobe, plugin);
    const gboolean source = GST_ELEMENT_REGISTER(admtestsrc, plugin);
    return probe && source;
}

/* The macro leaves the descriptor's padding to zero initialisation. */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, admprobe,
                  "Audio delay measurement: hands the buffers of a pipeline to libVemoADM, and makes its test signal",
                  plugin_init, VEMO_ADM_VERSION_STRING, "MIT/X11", PACKAGE, "local build")
#pragma GCC diagnostic pop
