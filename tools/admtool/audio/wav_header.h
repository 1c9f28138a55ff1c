// What a WAV or RF64 file's header says about its length. libsndfile sizes
// a truncated WAV by what is there, so a cut file would read as complete.
#ifndef ADMTOOL_AUDIO_WAV_HEADER_H
#define ADMTOOL_AUDIO_WAV_HEADER_H

#include <cstdint>
#include <optional>
#include <string>

namespace admtool {

// The frames the header's data chunk declares (its size over the format's
// block size); nullopt when the file is no WAV or RF64 or the header leaves
// the length open, as a writer that streams does.
std::optional<uint64_t> WavDeclaredFrames(const std::string &path);

} // namespace admtool

#endif
