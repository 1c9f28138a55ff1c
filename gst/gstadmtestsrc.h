/* admtestsrc: a live source of the project's test signal, the bursts that
 * admtool signal writes, for measuring a pipeline with admprobe. */
#ifndef GST_ADM_TEST_SRC_H
#define GST_ADM_TEST_SRC_H

#include <gst/base/gstbasesrc.h>

G_BEGIN_DECLS

#define GST_TYPE_ADM_TEST_SRC (gst_adm_test_src_get_type())
G_DECLARE_FINAL_TYPE(GstAdmTestSrc, gst_adm_test_src, GST, ADM_TEST_SRC, GstBaseSrc)

GST_ELEMENT_REGISTER_DECLARE(admtestsrc)

G_END_DECLS

#endif
