// What a WAV or RF64 file's header says: where its format chunk and its
// samples lie, and its length. libsndfile sizes a truncated WAV by what is
// there, so a cut file would read as complete.
#ifndef ADMTOOL_AUDIO_WAV_HEADER_H
#define ADMTOOL_AUDIO_WAV_HEADER_H

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "result.h"

namespace admtool {

struct WavLayout {
    bool rf64 = false;
    std::vector<unsigned char> format;  // the format chunk's body
    uint64_t block_bytes = 0;  // a frame, as the format chunk says
    uint64_t data_offset = 0;  // the first sample byte
    // As declared; nullopt when the header leaves it open, as a writer that streams does.
    std::optional<uint64_t> data_bytes;
};

// The chunks up to the data chunk, read from `file`'s start; an input error
// naming `path` when it is no WAV or RF64 file or lacks a format chunk
// before its samples.
Result<WavLayout> ReadWavLayout(std::FILE *file, const std::string &path);

// The frames the data chunk declares (its size over the block size);
// nullopt when the length is open or zero, or the block size zero.
std::optional<uint64_t> DeclaredFrames(const WavLayout &layout);

// The same from the file at `path`; nullopt also when it is no WAV or RF64.
std::optional<uint64_t> WavDeclaredFrames(const std::string &path);

} // namespace admtool

#endif
