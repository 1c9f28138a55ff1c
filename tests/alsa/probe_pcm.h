// admprobe PCMs opened in the test's own process from a configuration of
// the test's own (snd_pcm_open_lconf: the system's configuration and
// `default` play no part), and what alsa-lib reports while they run.
#ifndef VEMO_TESTS_ALSA_PROBE_PCM_H
#define VEMO_TESTS_ALSA_PROBE_PCM_H

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "debug_parameter.h"
#include "log_capture.h"
#include "stream_time.h"
#include "virtual_clock.h"

namespace vemo_test {

// "pcm_type.admprobe { lib "<the module in the build tree>" }" and `text`.
std::string ProbeConfig(const std::string &text);

// The messages alsa-lib's error handler receives (SNDERR) while in scope.
class AlsaMessages {
public:
    AlsaMessages();
    ~AlsaMessages();
    AlsaMessages(const AlsaMessages &) = delete;
    AlsaMessages &operator=(const AlsaMessages &) = delete;

    std::vector<std::string> Take();
    // The messages so far that contain every one of `parts`.
    size_t CountContaining(const std::vector<std::string> &parts) const;
};

std::string ReadFileText(const std::string &path);

// One opened PCM, closed on destruction or Close().
class Pcm {
public:
    Pcm() = default;
    ~Pcm() { Close(); }
    Pcm(const Pcm &) = delete;
    Pcm &operator=(const Pcm &) = delete;

    // snd_pcm_open_lconf of `name` from `config` (text in ALSA's syntax).
    int Open(const std::string &config, const std::string &name,
             snd_pcm_stream_t stream = SND_PCM_STREAM_PLAYBACK);
    int Close();
    snd_pcm_t *Get() const { return pcm_; }

private:
    snd_pcm_t *pcm_ = nullptr;
};

struct StreamParams {
    snd_pcm_format_t format = SND_PCM_FORMAT_S16_LE;
    snd_pcm_access_t access = SND_PCM_ACCESS_RW_INTERLEAVED;
    unsigned channels = 2;
    unsigned rateHz = 48000;
    snd_pcm_uframes_t periodFrames = 480;
    snd_pcm_uframes_t bufferFrames = 4800;
};

// Sets exactly these parameters; the first error.
int SetParams(snd_pcm_t *pcm, const StreamParams &params);

// Interleaved frames in the library's format `code`: silence, and a click of
// half full scale at each of `clickFrames`, counted from `firstFrame`, in
// the last channel only, so that a frame taken apart wrongly misses it.
std::vector<uint8_t> ClickFrames(int32_t code, unsigned channels, int64_t firstFrame,
                                 snd_pcm_uframes_t frames, const std::vector<int64_t> &clickFrames);

// Writes interleaved frames as the access asks (writei, writen, or their
// mmap forms); the frames written or an error.
snd_pcm_sframes_t WriteFrames(snd_pcm_t *pcm, const StreamParams &params, const std::vector<uint8_t> &interleaved);

// The library's error lines so far.
std::vector<std::string> LibraryErrors(const virtual_host::LogCapture &log);

// Measurement switched on for the probes the test opens, the virtual clock
// installed, the library's log and alsa-lib's messages captured.
class ProbeTest : public ::testing::Test {
protected:
    virtual_host::VirtualClock clock_;
    virtual_host::LogCapture log_;
    AlsaMessages alsa_;
    DebugParameter on_{"1"};
};

} // namespace vemo_test

#endif
