// Writes a test signal to a file, the same value in every channel.
#ifndef ADMTOOL_AUDIO_SOUND_FILE_WRITER_H
#define ADMTOOL_AUDIO_SOUND_FILE_WRITER_H

#include <string>

#include "audio/sound_file.h"
#include "audio/test_signal.h"

namespace admtool {

struct OutputFile {
    std::string path;
    Container container = Container::kWav;
    const SampleFormat *format = nullptr;  // must fit the container
    int channels = 2;
};

// The samples are quantised exactly as a raw file in the same format would
// hold them. On failure returns false and says why in `error`.
bool WriteTestSignal(const OutputFile &output, const TestSignal &signal, std::string &error);

} // namespace admtool

#endif
