/*
 * Builds ALSA configurations from text, opens PCMs from them and feeds them generated frames,
 * while alsa-lib's error messages collect in a list. A test passes its text through ProbeConfig to
 * Pcm::Open, sets the stream up with SetParams, then sends the output of ClickFrames through
 * WriteFrames with the same StreamParams, whose format has to match the code given to ClickFrames.
 * The message list is one per process, filled while an AlsaMessages object has its handler
 * installed.
 */
#include "probe_pcm.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <utility>

#include "sample_format.h"

namespace vemo_test {
namespace {

// At file scope because alsa-lib's handler is a plain function with no argument for an object.
// AlsaMessages objects therefore share one list, and should not overlap: a new one empties it, and
// the first to go removes the handler.
std::mutex messages_lock;
std::vector<std::string> messages;

// Keeps only the formatted text; file, line, function and error code are dropped. Text beyond 1023
// characters is cut. Formatting is done before the lock is taken, which then covers just the
// append.
void OnAlsaError(const char *, int, const char *, int, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    char text[1024];
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    const std::lock_guard<std::mutex> lock(messages_lock);
    messages.emplace_back(text);
}

struct ConfigDeleter {
    void operator()(snd_config_t *config) const { snd_config_delete(config); }
};

// Null when any step fails. The tree is owned from the moment it exists, so the early returns free
// it.
std::unique_ptr<snd_config_t, ConfigDeleter> ParseConfig(const std::string &text)
{
    snd_config_t *config = nullptr;
    snd_input_t *input = nullptr;
    if (snd_config_top(&config) < 0) {
        return nullptr;
    }
    std::unique_ptr<snd_config_t, ConfigDeleter> owned(config);
    if (snd_input_buffer_open(&input, text.data(), static_cast<ssize_t>(text.size())) < 0) {
        return nullptr;
    }
    // The result is held until the input is closed, so that a failed load closes it too.
    const int err = snd_config_load(config, input);
    snd_input_close(input);
    return err < 0 ? nullptr : std::move(owned);
}

} // namespace

std::string ReadFileText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pcm_type entry tells alsa-lib which module implements `type admprobe`; nothing else in the
// configuration would lead it there.
std::string ProbeConfig(const std::string &text)
{
    return "pcm_type.admprobe { lib \"" ADMPROBE_MODULE "\" }\n" + text;
}

// Drops what an earlier object left in the list before the handler goes in.
AlsaMessages::AlsaMessages()
{
    Take();
    snd_lib_error_set_handler(OnAlsaError);
}

// A null handler puts alsa-lib's default one back.
AlsaMessages::~AlsaMessages() { snd_lib_error_set_handler(nullptr); }

// Returns and empties the list under one lock, so no message can slip in between and be lost.
std::vector<std::string> AlsaMessages::Take()
{
    const std::lock_guard<std::mutex> lock(messages_lock);
    return std::exchange(messages, {});
}

// A message counts once however often a part occurs in it; with no parts, every message counts.
size_t AlsaMessages::CountContaining(const std::vector<std::string> &parts) const
{
    const std::lock_guard<std::mutex> lock(messages_lock);
    return static_cast<size_t>(std::count_if(messages.begin(), messages.end(), [&](const std::string &message) {
        return std::all_of(parts.begin(), parts.end(),
                           [&](const std::string &part) { return message.find(part) != std::string::npos; });
    }));
}

// Closes a PCM still open first, so an object can be reused. Text that does not parse fails the
// test itself: the -EINVAL alone would look like the refusal some tests expect.
int Pcm::Open(const std::string &config, const std::string &name, snd_pcm_stream_t stream)
{
    Close();
    const auto parsed = ParseConfig(config);
    if (parsed == nullptr) {
        ADD_FAILURE() << "configuration does not parse:\n" << config;
        return -EINVAL;
    }
    return snd_pcm_open_lconf(&pcm_, name.c_str(), stream, 0, parsed.get());
}

// Returns 0 when nothing is open, which lets Open and the destructor call it at any time. The
// pointer is cleared even when the close reports an error.
int Pcm::Close()
{
    int err = 0;
    if (pcm_ != nullptr) {
        err = snd_pcm_close(pcm_);
        pcm_ = nullptr;
    }
    return err;
}

// Starts from all the configurations the PCM offers and narrows them step by step; after an error
// the remaining steps are skipped. The direction 0 asks for the exact value, so an unsupported
// rate or period is an error and not rounded.
int SetParams(snd_pcm_t *pcm, const StreamParams &p)
{
    snd_pcm_hw_params_t *hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    snd_pcm_uframes_t period = p.periodFrames;
    snd_pcm_uframes_t buffer = p.bufferFrames;
    int err = snd_pcm_hw_params_any(pcm, hw);
    if (err >= 0) err = snd_pcm_hw_params_set_access(pcm, hw, p.access);
    if (err >= 0) err = snd_pcm_hw_params_set_format(pcm, hw, p.format);
    if (err >= 0) err = snd_pcm_hw_params_set_channels(pcm, hw, p.channels);
    if (err >= 0) err = snd_pcm_hw_params_set_rate(pcm, hw, p.rateHz, 0);
    if (err >= 0) err = snd_pcm_hw_params_set_period_size(pcm, hw, period, 0);
    if (err >= 0) err = snd_pcm_hw_params_set_buffer_size(pcm, hw, buffer);
    if (err >= 0) err = snd_pcm_hw_params(pcm, hw);
    return err;
}

// Frame numbers count from the start of the stream, so calls with a rising `firstFrame` join up: a
// click at 1000 in a block from 960 lands at i = 40. `code` has to be one FindSampleFormat knows.
std::vector<uint8_t> ClickFrames(int32_t code, unsigned channels, int64_t firstFrame, snd_pcm_uframes_t frames,
                                 const std::vector<int64_t> &clickFrames)
{
    const vemo_signal::SampleFormat *format = vemo_signal::FindSampleFormat(code);
    std::vector<uint8_t> bytes(frames * channels * format->bytes);
    uint8_t *out = bytes.data();
    for (snd_pcm_uframes_t i = 0; i < frames; ++i) {
        const int64_t frame = firstFrame + static_cast<int64_t>(i);
        const bool click = std::find(clickFrames.begin(), clickFrames.end(), frame) != clickFrames.end();
        for (unsigned c = 0; c < channels; ++c, out += format->bytes) {
            format->encode(click && c + 1 == channels ? 0.5 : 0.0, out);
        }
    }
    return bytes;
}

// The physical width includes padding bits, as samples lie in memory. For S16 stereo a frame is 4
// bytes, so 1920 bytes make 480 frames.
snd_pcm_sframes_t WriteFrames(snd_pcm_t *pcm, const StreamParams &p, const std::vector<uint8_t> &interleaved)
{
    const size_t sampleBytes = static_cast<size_t>(snd_pcm_format_physical_width(p.format)) / 8;
    const size_t frameBytes = sampleBytes * p.channels;
    const auto frames = static_cast<snd_pcm_uframes_t>(interleaved.size() / frameBytes);
    switch (p.access) {
    case SND_PCM_ACCESS_RW_INTERLEAVED:
        return snd_pcm_writei(pcm, interleaved.data(), frames);
    case SND_PCM_ACCESS_MMAP_INTERLEAVED:
        return snd_pcm_mmap_writei(pcm, interleaved.data(), frames);
    default:
        break;
    }
    // The remaining accesses want one buffer per channel. In S16 stereo, channel 1 of frame 3
    // moves from byte 14 of the input to byte 6 of planes[1].
    std::vector<std::vector<uint8_t>> planes(p.channels, std::vector<uint8_t>(frames * sampleBytes));
    for (size_t i = 0; i < frames; ++i) {
        for (unsigned c = 0; c < p.channels; ++c) {
            std::copy_n(&interleaved[i * frameBytes + c * sampleBytes], sampleBytes, &planes[c][i * sampleBytes]);
        }
    }
    std::vector<void *> pointers;
    for (auto &plane : planes) {
        pointers.push_back(plane.data());
    }
    return p.access == SND_PCM_ACCESS_MMAP_NONINTERLEAVED ? snd_pcm_mmap_writen(pcm, pointers.data(), frames)
                                                          : snd_pcm_writen(pcm, pointers.data(), frames);
}

std::vector<std::string> LibraryErrors(const virtual_host::LogCapture &log)
{
    constexpr int kErrorLevel = 6;
    std::vector<std::string> errors;
    for (const auto &record : log.Records()) {
        if (record.level == kErrorLevel) {
            errors.push_back(record.message);
        }
    }
    return errors;
}

} // namespace vemo_test
