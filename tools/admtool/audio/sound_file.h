// Test signal files: WAV and FLAC through libsndfile, raw interleaved
// samples in any of the eleven formats.
#ifndef ADMTOOL_AUDIO_SOUND_FILE_H
#define ADMTOOL_AUDIO_SOUND_FILE_H

#include <cstdint>
#include <string>
#include <string_view>

#include "sample_format.h"
#include "name_table.h"

namespace admtool {

enum class Container { kWav, kFlac, kRaw };

const NameTable<Container> &ContainerNames();
// From the file name's extension: .wav, .flac, anything else raw.
Container ContainerFromPath(const std::string &path);
// False when `container` cannot hold `format` (WAV: s16, u8, s24, s32, f32;
// FLAC: s16, s24; raw: all).
bool ContainerHolds(Container container, const vemo_signal::SampleFormat &format);

} // namespace admtool

#endif
