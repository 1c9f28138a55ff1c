/* admprobe's debug category, shared by its source files. */
#ifndef ADM_PROBE_DEBUG_H
#define ADM_PROBE_DEBUG_H

#include <gst/gst.h>

GST_DEBUG_CATEGORY_EXTERN(adm_probe_debug);
#define GST_CAT_DEFAULT adm_probe_debug

#endif
