/*
 * Plays the host for one probe plugin in either form: finds its descriptor in a loaded module,
 * instantiates it, connects ports, and passes activate, run, deactivate and cleanup on to it. What
 * the plugin says ends up in one message list, through the log feature for LV2 and through a
 * temporary redirection of standard error for LADSPA. The constructor connects the control ports
 * to members of the probe object, so later value changes reach the plugin without reconnecting.
 * Audio buffers must be connected before a run, which RunInBlocks does for whole signals.
 */
#include "hosted_probe.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <ladspa.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <sstream>

namespace vemo_test {
namespace {

// Loaded once and kept: the library they load stays for the whole run.
void *Module(const char *path)
{
    void *module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(module, nullptr) << dlerror();
    return module;
}

// Walks the module's table by index until the label matches. A missing entry function or a null
// descriptor ends the walk, which fails the test and returns null; the constructor then leaves the
// instance null and Valid() false.
const LADSPA_Descriptor *LadspaDescriptor(int channels)
{
    static void *module = Module(LADSPA_PROBE_MODULE);
    const char *label = channels == 2 ? "vemoadm_probe_stereo" : "vemoadm_probe_mono";
    const auto entry = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(module, "ladspa_descriptor"));
    for (unsigned long i = 0; entry != nullptr && entry(i) != nullptr; ++i) {
        if (std::string(entry(i)->Label) == label) {
            return entry(i);
        }
    }
    ADD_FAILURE() << "no LADSPA label " << label;
    return nullptr;
}

const LV2_Descriptor *Lv2Descriptor(int channels)
{
    static void *module = Module(LV2_PROBE_MODULE);
    const char *uri = channels == 2 ? "urn:vemoadm:probe:stereo" : "urn:vemoadm:probe:mono";
    const auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(module, "lv2_descriptor"));
    for (uint32_t i = 0; entry != nullptr && entry(i) != nullptr; ++i) {
        if (std::string(entry(i)->URI) == uri) {
            return entry(i);
        }
    }
    ADD_FAILURE() << "no LV2 plugin " << uri;
    return nullptr;
}

// Splits on newlines and drops empty lines, so "a\n\nb" adds "a" and "b"; a last line without a
// newline counts too.
void AppendLines(const std::string &text, std::vector<std::string> &lines)
{
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
}

// Standard error into a file of its own while in scope.
class StderrCapture {
public:
    StderrCapture() : file_(std::tmpfile())
    {
        // Text already buffered has to leave before the descriptor is switched, or it would land
        // in the capture.
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        dup2(fileno(file_), STDERR_FILENO);
    }
    ~StderrCapture()
    {
        // Take() clears file_, so standard error is restored here just when nobody has taken the
        // text yet.
        if (file_ != nullptr) {
            Take();
        }
    }
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    std::string Take()
    {
        // Flushed while the descriptor still points at the file, so that buffered text is captured
        // and not sent to the restored stream.
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        // The duplicated descriptor shares its offset with file_, which after the writes stands at
        // the end of the text.
        std::rewind(file_);
        std::string text;
        char chunk[512];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file_)) > 0;) {
            text.append(chunk, n);
        }
        std::fclose(file_);
        file_ = nullptr;
        return text;
    }

private:
    FILE *file_;
    int saved_ = -1;
};

} // namespace

const char *FormName(Form form) { return form == Form::kLadspa ? "ladspa" : "lv2"; }

// The features an LV2 host gives: a URID map, a log collecting the probe's
// lines, and the largest block where the test names one.
struct HostedProbe::Lv2Host {
    // The features, the options and both callback handles point into this object, so it must stay
    // at one address for as long as the plugin may use them; HostedProbe holds it by unique_ptr.
    explicit Lv2Host(std::vector<std::string> &messagesTo, uint32_t maxBlockFrames)
        : messages(messagesTo), maxBlock(static_cast<int32_t>(maxBlockFrames))
    {
        options[0] = {LV2_OPTIONS_INSTANCE, 0, Map(this, LV2_BUF_SIZE__maxBlockLength), sizeof maxBlock,
                      Map(this, LV2_ATOM__Int), &maxBlock};
        // A zeroed entry ends the options array, as the null pointer pushed last ends the feature
        // list.
        options[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
        features.push_back(&mapFeature);
        features.push_back(&logFeature);
        if (maxBlockFrames > 0) {
            features.push_back(&optionsFeature);
        }
        features.push_back(nullptr);
    }

    // An id is the URI's position plus one, because 0 is no valid URID: the first URI mapped gets
    // 1, the next new one 2, and a repeated URI gets its earlier id again.
    static LV2_URID Map(LV2_URID_Map_Handle handle, const char *uri)
    {
        auto &uris = static_cast<Lv2Host *>(handle)->uris;
        for (size_t i = 0; i < uris.size(); ++i) {
            if (uris[i] == uri) {
                return static_cast<LV2_URID>(i + 1);
            }
        }
        uris.emplace_back(uri);
        return static_cast<LV2_URID>(uris.size());
    }
    static int VPrintf(LV2_Log_Handle handle, LV2_URID, const char *format, va_list args)
    {
        // Longer text is cut to 1023 characters, though the return value still counts the full
        // length. Each call is split by itself, so a line logged in two calls becomes two
        // messages.
        char text[1024];
        const int n = std::vsnprintf(text, sizeof text, format, args);
        AppendLines(text, static_cast<Lv2Host *>(handle)->messages);
        return n;
    }
    static int Printf(LV2_Log_Handle handle, LV2_URID type, const char *format, ...)
    {
        va_list args;
        va_start(args, format);
        const int n = VPrintf(handle, type, format, args);
        va_end(args);
        return n;
    }

    std::vector<std::string> &messages;
    std::vector<std::string> uris;
    int32_t maxBlock;
    LV2_URID_Map map{this, Map};
    LV2_Log_Log log{this, Printf, VPrintf};
    LV2_Options_Option options[2] = {};
    LV2_Feature mapFeature{LV2_URID__map, &map};
    LV2_Feature logFeature{LV2_LOG__log, &log};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, options};
    std::vector<const LV2_Feature *> features;
    const LV2_Descriptor *descriptor = nullptr;
};

// An LV2 probe already logs into messages_ through its host features, so its call runs directly; a
// LADSPA probe has no such log, and its standard error is captured around the call.
template <typename F>
void HostedProbe::Saying(F &&call)
{
    if (options_.form == Form::kLv2) {
        call();
        return;
    }
    StderrCapture capture;
    call();
    AppendLines(capture.Take(), messages_);
}

HostedProbe::HostedProbe(const ProbeOptions &options) : options_(options)
{
    if (options.form == Form::kLadspa) {
        const LADSPA_Descriptor *descriptor = LadspaDescriptor(options.channels);
        ladspa_ = descriptor;
        if (descriptor != nullptr) {
            Saying([&] { instance_ = descriptor->instantiate(descriptor, static_cast<unsigned long>(options.rateHz)); });
        }
    } else {
        // Must exist before instantiate, which receives its features; messages logged during
        // instantiation already arrive in messages_.
        lv2_ = std::make_unique<Lv2Host>(messages_, options.maxBlockFrames);
        lv2_->descriptor = Lv2Descriptor(options.channels);
        if (lv2_->descriptor != nullptr) {
            instance_ = lv2_->descriptor->instantiate(lv2_->descriptor, options.rateHz, LV2_PROBE_BUNDLE,
                                                      lv2_->features.data());
        }
    }
    if (instance_ != nullptr) {
        ConnectControls();
    }
}

HostedProbe::~HostedProbe()
{
    if (active_) {
        Deactivate();
    }
    Cleanup();
}

void HostedProbe::Connect(uint32_t port, void *data)
{
    if (options_.form == Form::kLadspa) {
        ladspa_->connect_port(instance_, port, static_cast<LADSPA_Data *>(data));
    } else {
        lv2_->descriptor->connect_port(instance_, port, data);
    }
}

void HostedProbe::ConnectInput(int c, float *data) { Connect(static_cast<uint32_t>(c), data); }

// Ports run inputs, outputs, handle, stage. For stereo these are 0 and 1, 2 and 3, 4, and 5; for
// mono 0, 1, 2 and 3.
void HostedProbe::ConnectOutput(int c, float *data) { Connect(static_cast<uint32_t>(options_.channels + c), data); }

void HostedProbe::ConnectControls()
{
    Connect(static_cast<uint32_t>(2 * options_.channels), &handle_);
    Connect(static_cast<uint32_t>(2 * options_.channels + 1), &stage_);
}

void HostedProbe::DisconnectControls()
{
    Connect(static_cast<uint32_t>(2 * options_.channels), nullptr);
    Connect(static_cast<uint32_t>(2 * options_.channels + 1), nullptr);
}

// Takes the matching member of each descriptor type, so one call site serves both forms and the
// form picks which pointer is used.
void HostedProbe::Call(void (*LADSPA_Descriptor::*ladspa)(LADSPA_Handle), void (*LV2_Descriptor::*lv2)(LV2_Handle))
{
    Saying([&] {
        if (options_.form == Form::kLadspa) {
            (ladspa_->*ladspa)(instance_);
        } else {
            (lv2_->descriptor->*lv2)(instance_);
        }
    });
}

// Does not look at active_, so a second call reaches the plugin again; the lifecycle tests use
// this to activate twice.
void HostedProbe::Activate()
{
    Call(&LADSPA_Descriptor::activate, &LV2_Descriptor::activate);
    active_ = true;
}

// Bypasses Saying: redirecting standard error would add file work and allocations to each block,
// and the allocation test counts those made during a run.
void HostedProbe::Run(size_t frames)
{
    if (options_.form == Form::kLadspa) {
        ladspa_->run(instance_, frames);
    } else {
        lv2_->descriptor->run(instance_, static_cast<uint32_t>(frames));
    }
}

void HostedProbe::Deactivate()
{
    Call(&LADSPA_Descriptor::deactivate, &LV2_Descriptor::deactivate);
    active_ = false;
}

void HostedProbe::CleanupWithoutDeactivating()
{
    // Cleared so that the destructor does not deactivate an instance that is already gone.
    active_ = false;
    Cleanup();
}

void HostedProbe::Cleanup()
{
    if (instance_ == nullptr) {
        return;
    }
    Call(&LADSPA_Descriptor::cleanup, &LV2_Descriptor::cleanup);
    // Makes a later Cleanup, such as the destructor's after an explicit one, do nothing.
    instance_ = nullptr;
}

std::vector<std::string> HostedProbe::TakeMessages() { return std::exchange(messages_, {}); }

// Splits the channels into buffers of their own and joins the outputs again. blockFrames must be
// above zero, since the loop advances by it.
std::vector<float> RunInBlocks(HostedProbe &probe, const std::vector<float> &interleaved, size_t blockFrames,
                               const std::function<void(size_t firstFrame)> &beforeBlock)
{
    const auto channels = static_cast<size_t>(probe.Channels());
    const size_t frames = interleaved.size() / channels;
    std::vector<std::vector<float>> in(channels, std::vector<float>(blockFrames));
    std::vector<std::vector<float>> out(channels, std::vector<float>(blockFrames));
    std::vector<float> result(interleaved.size());
    for (size_t first = 0; first < frames; first += blockFrames) {
        // 1000 frames in blocks of 480 give runs of 480, 480 and 40; the last leaves older samples
        // in the rest of the buffers, which are not copied to the result.
        const size_t n = std::min(blockFrames, frames - first);
        for (size_t c = 0; c < channels; ++c) {
            for (size_t i = 0; i < n; ++i) {
                in[c][i] = interleaved[(first + i) * channels + c];
            }
            probe.ConnectInput(static_cast<int>(c), in[c].data());
            probe.ConnectOutput(static_cast<int>(c), out[c].data());
        }
        if (beforeBlock) {
            // Comes after the ports are connected and before the run, so a control value set here
            // already applies to this block.
            beforeBlock(first);
        }
        probe.Run(n);
        for (size_t c = 0; c < channels; ++c) {
            for (size_t i = 0; i < n; ++i) {
                result[(first + i) * channels + c] = out[c][i];
            }
        }
    }
    return result;
}

} // namespace vemo_test
