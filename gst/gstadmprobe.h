/* admprobe: hands every buffer that passes it to libVemoADM, as an audio
 * host hands the buffers of one stage of one stream. */
#ifndef GST_ADM_PROBE_H
#define GST_ADM_PROBE_H

#include <gst/base/gstbasetransform.h>

G_BEGIN_DECLS

#define GST_TYPE_ADM_PROBE (gst_adm_probe_get_type())
G_DECLARE_FINAL_TYPE(GstAdmProbe, gst_adm_probe, GST, ADM_PROBE, GstBaseTransform)

GST_ELEMENT_REGISTER_DECLARE(admprobe)

G_END_DECLS

#endif
