#include "gst_debug_capture.h"

namespace vemo_test {

// The functions themselves, not GStreamer's macros of their names, which
// compare a function with a data pointer; to them a null function is
// GStreamer's default one, which prints.
GstDebugCapture::GstDebugCapture(const char *category, GstDebugLevel level) : category_(category)
{
    gst_debug_set_threshold_for_name(category, level);
    (gst_debug_remove_log_function)(nullptr);
    (gst_debug_add_log_function)(OnMessage, this, nullptr);
}

GstDebugCapture::~GstDebugCapture()
{
    gst_debug_remove_log_function_by_data(this);
    (gst_debug_add_log_function)(nullptr, nullptr, nullptr);
    gst_debug_unset_threshold_for_name(category_.c_str());
}

std::vector<std::string> GstDebugCapture::Messages() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
}

void GstDebugCapture::OnMessage(GstDebugCategory *category, GstDebugLevel level, const gchar *file,
                                const gchar *function, gint line, GObject *object, GstDebugMessage *message,
                                gpointer self)
{
    (void)level;
    (void)file;
    (void)function;
    (void)line;
    (void)object;
    auto *capture = static_cast<GstDebugCapture *>(self);
    if (capture->category_ != gst_debug_category_get_name(category)) {
        return;
    }
    const gchar *text = gst_debug_message_get(message);
    std::lock_guard<std::mutex> lock(capture->mutex_);
    capture->messages_.emplace_back(text != nullptr ? text : "");
}

} // namespace vemo_test
