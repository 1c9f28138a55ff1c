/*
 * Runs one admprobe element in a GstHarness, makes the test signals fed to it and picks its
 * detections out of the log. The plugin has to be loaded before the first harness is built,
 * because loading also initialises GStreamer. A test then sets caps, usually from RawCaps, and
 * pushes BurstSignal samples turned into bytes by Encode. Signals are computed from absolute frame
 * numbers, so consecutive buffers of any size join into one stream. LinesOf and OffsetOf then read
 * the captured messages.
 */
#include "probe_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vemo_test {
namespace {

constexpr int16_t kBurstPeak = 24000;
constexpr int64_t kBurstHalfWidthFrames = 48;

// A process that has scanned plugins into a new registry crashes
// LeakSanitizer's check at exit (it reads a thread's dynamic TLS where there
// is none), so gst-inspect-1.0 brings the registry up to date first and this
// process only reads it.
void UpdateRegistry()
{
    // The scan is a side effect of the command, and its output is thrown away. The child inherits
    // this process's environment, so GST_REGISTRY has to be set by now. PATH is not searched for
    // the program.
    const gchar *argv[] = {VEMO_GST_INSPECT, "coreelements", nullptr};
    gint status = 0;
    GError *error = nullptr;
    // The exit status is looked at only if the spawn succeeded. Either call sets error when it
    // fails, so the message below can be read. The failure is recorded, and loading still goes on.
    if (!g_spawn_sync(nullptr, const_cast<gchar **>(argv), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr,
                      nullptr, nullptr, &status, &error) ||
        !g_spawn_check_wait_status(status, &error)) {
        ADD_FAILURE() << VEMO_GST_INSPECT << " coreelements: " << error->message;
        g_error_free(error);
    }
}

} // namespace

void LoadAdmProbePlugin()
{
    // Runs once, at the first call. The environment is changed before UpdateRegistry and gst_init,
    // which both depend on it, and should be changed before other threads read it.
    static const bool loaded = [] {
        // The user's registry and plugin path may hold another build of the plugin.
        g_setenv("GST_REGISTRY", VEMO_GST_REGISTRY, TRUE);
        g_unsetenv("GST_PLUGIN_PATH");
        g_unsetenv("GST_PLUGIN_PATH_1_0");
        UpdateRegistry();
        gst_init(nullptr, nullptr);
        GError *error = nullptr;
        GstPlugin *plugin = gst_plugin_load_file(ADM_PROBE_PLUGIN, &error);
        if (plugin == nullptr) {
            ADD_FAILURE() << "cannot load " << ADM_PROBE_PLUGIN << ": " << error->message;
            g_error_free(error);
            return false;
        }
        gst_object_unref(plugin);
        return true;
    }();
    // Outside the initialiser, so a failed load fails every test that calls this, not just the
    // first.
    ASSERT_TRUE(loaded);
}

ProbeHarness::ProbeHarness(int32_t ioHandle, const std::string &stage, bool enabled, GstBus *bus)
{
    GstElement *element = gst_element_factory_make("admprobe", nullptr);
    g_object_set(element, "io-handle", ioHandle, "stage", stage.c_str(), "enabled", enabled, nullptr);
    // Set before the harness starts the element, so this bus also gets the messages of starting.
    if (bus != nullptr) {
        gst_element_set_bus(element, bus);
    }
    harness_ = gst_harness_new_with_element(element, "sink", "src");
    // The harness holds its own reference and is now the only owner.
    gst_object_unref(element);
}

ProbeHarness::~ProbeHarness() { Stop(); }

void ProbeHarness::SetCaps(const std::string &caps) { gst_harness_set_src_caps_str(harness_, caps.c_str()); }

GstFlowReturn ProbeHarness::Push(const std::vector<uint8_t> &bytes)
{
    // The bytes are copied, and the harness takes over the buffer. Trying to pull does not wait,
    // so a refused buffer, which has no output, returns at once.
    const GstFlowReturn flow = gst_harness_push(harness_, gst_buffer_new_memdup(bytes.data(), bytes.size()));
    if (GstBuffer *out = gst_harness_try_pull(harness_)) {
        gst_buffer_unref(out);
    }
    return flow;
}

// Clearing the pointer lets a test stop early and the destructor call this again. SetCaps and Push
// need a harness, so neither may follow.
void ProbeHarness::Stop()
{
    if (harness_ != nullptr) {
        gst_harness_teardown(harness_);
        harness_ = nullptr;
    }
}

std::vector<int16_t> BurstSignal(int64_t firstFrame, uint32_t frames, uint32_t channels,
                                 const std::vector<int64_t> &peakFrames)
{
    std::vector<int16_t> samples(size_t{frames} * channels, 0);
    for (uint32_t i = 0; i < frames; ++i) {
        for (const int64_t peak : peakFrames) {
            // The sum is a signed 64-bit one, so frames before the peak give a negative difference
            // and not a wrapped one.
            const int64_t distance = std::llabs(firstFrame + i - peak);
            if (distance <= kBurstHalfWidthFrames) {
                // A triangle falling by 24000 / 49 = 489 a frame: 24000 at the peak, 528 at 48
                // frames from it, then silence. Where two bursts overlap, the later one in
                // peakFrames wins.
                const auto value =
                    static_cast<int16_t>(kBurstPeak - distance * (kBurstPeak / (kBurstHalfWidthFrames + 1)));
                for (uint32_t c = 0; c < channels; ++c) {
                    samples[size_t{i} * channels + c] = value;
                }
            }
        }
    }
    return samples;
}

std::vector<uint8_t> Encode(GstAudioFormat format, const std::vector<int16_t> &samples)
{
    const GstAudioFormatInfo *info = gst_audio_format_get_info(format);
    std::vector<uint8_t> out(samples.size() * GST_AUDIO_FORMAT_INFO_WIDTH(info) / 8);
    const auto count = static_cast<gint>(samples.size());
    if (GST_AUDIO_FORMAT_INFO_IS_FLOAT(info)) {
        std::vector<double> unpacked(samples.begin(), samples.end());
        for (double &v : unpacked) {
            // GStreamer packs float formats from doubles of full scale 1.0: 24000 becomes 0.732.
            v /= 32768.0;
        }
        info->pack_func(info, GST_AUDIO_PACK_FLAG_NONE, unpacked.data(), out.data(), count);
    } else {
        std::vector<int32_t> unpacked(samples.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            // Integer formats are packed from 32-bit samples, so the 16 bits go to the top. In U8,
            // 24000 becomes 221 and silence 128. The shift is done unsigned because shifting a
            // negative value left is undefined before C++20.
            unpacked[i] = static_cast<int32_t>(static_cast<uint32_t>(samples[i]) << 16);
        }
        info->pack_func(info, GST_AUDIO_PACK_FLAG_NONE, unpacked.data(), out.data(), count);
    }
    return out;
}

std::string RawCaps(GstAudioFormat format, uint32_t rateHz, uint32_t channels)
{
    return std::string("audio/x-raw,format=") + gst_audio_format_to_string(format) +
           ",layout=interleaved,rate=" + std::to_string(rateHz) + ",channels=" + std::to_string(channels);
}

std::vector<DetectionLine> LinesOf(const std::vector<std::string> &messages, const std::string &tag)
{
    std::vector<DetectionLine> lines;
    for (const auto &line : DetectionLines(messages)) {
        // The whole tag must match: handle=1:src does not pick up handle=11:src.
        if (line.tag == tag) {
            lines.push_back(line);
        }
    }
    return lines;
}

// Keeps the plus sign, as in +83.33. The time must hold one, or substr throws.
std::string OffsetOf(const DetectionLine &line) { return line.time.substr(line.time.find('+')); }

} // namespace vemo_test
