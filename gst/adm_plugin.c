#include <gst/gst.h>

#include "gstadmprobe.h"
#include "vemoadm/vemo_adm_version.h"

#define PACKAGE "VemoADM"

static gboolean plugin_init(GstPlugin *plugin)
{
    return gst_element_register(plugin, "admprobe", GST_RANK_NONE, GST_TYPE_ADM_PROBE);
}

/* The macro leaves the descriptor's padding to zero initialisation. */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, admprobe,
                  "Audio delay measurement: hands the buffers of a pipeline to libVemoADM", plugin_init,
                  VEMO_ADM_VERSION_STRING, "Proprietary", PACKAGE, "local build")
#pragma GCC diagnostic pop
