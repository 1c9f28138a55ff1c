// What one GStreamer debug category logs while in scope, collected instead
// of printed.
#ifndef VEMO_TESTS_GST_DEBUG_CAPTURE_H
#define VEMO_TESTS_GST_DEBUG_CAPTURE_H

#include <gst/gst.h>

#include <mutex>
#include <string>
#include <vector>

namespace vemo_test {

// Construction replaces GStreamer's default log function with a collecting one and destruction
// restores the default, so destroying one instance while another lives resumes printing.
class GstDebugCapture {
public:
    GstDebugCapture(const char *category, GstDebugLevel level);
    ~GstDebugCapture();
    GstDebugCapture(const GstDebugCapture &) = delete;
    GstDebugCapture &operator=(const GstDebugCapture &) = delete;

    std::vector<std::string> Messages() const;

private:
    // Runs on the thread that logs, hence the lock; `self` is the capture registered as user data.
    static void OnMessage(GstDebugCategory *category, GstDebugLevel level, const gchar *file, const gchar *function,
                          gint line, GObject *object, GstDebugMessage *message, gpointer self);

    // Own copy, since the destructor still needs the name.
    std::string category_;
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
};

} // namespace vemo_test

#endif
