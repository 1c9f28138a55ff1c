// Writes a test signal to a file, the same value in every channel.
#ifndef ADMTOOL_AUDIO_SOUND_FILE_WRITER_H
#define ADMTOOL_AUDIO_SOUND_FILE_WRITER_H

#include <cstdint>
#include <functional>
#include <string>

#include "audio/sound_file.h"
#include "result.h"
#include "test_signal.h"

namespace admtool {

struct OutputFile {
    std::string path;
    Container container = Container::kWav;
    const vemo_signal::SampleFormat *format = nullptr;  // must fit the container
    int channels = 2;
};

// Bytes of samples a file of `frames` frames holds, before any compression
// and without headers: what a WAV or raw file takes, at most what a FLAC takes.
uint64_t SampleBytes(const OutputFile &output, int64_t frames);

// A WAV's sizes are 32-bit, so one whose samples leave too little room for
// its header under 4 GiB is written as RF64, WAV's 64-bit form, instead.
constexpr uint64_t kLargestWavSampleBytes = 0xFFFFFFFFull - 1024;
// libsndfile's major format for the container and that many sample bytes.
int SndfileMajorFormat(Container container, uint64_t sample_bytes);

// Called now and then with the frames written so far.
using WriteProgress = std::function<void(int64_t frames_written)>;

// The samples are quantised exactly as a raw file in the same format would
// hold them. A file that cannot be written is an input error.
Status WriteTestSignal(const OutputFile &output, const vemo_signal::TestSignal &signal,
                       const WriteProgress &progress = {});

} // namespace admtool

#endif
