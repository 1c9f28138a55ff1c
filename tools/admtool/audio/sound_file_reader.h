// Reads a recorded or generated signal back as host buffers: raw files in
// their own format, WAV and FLAC in the host format nearest to what the
// file holds (floating point as f32, integers as s32, whose conversion to
// 16 bits keeps the top bits, as it does for 16- and 24-bit streams).
#ifndef ADMTOOL_AUDIO_SOUND_FILE_READER_H
#define ADMTOOL_AUDIO_SOUND_FILE_READER_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/sound_file.h"

namespace admtool {

struct RawLayout {
    const vemo_signal::SampleFormat *format = nullptr;
    int rate_hz = 48000;
    int channels = 2;
};

class SoundFileReader {
public:
    // `raw` describes a raw file; sound files describe themselves.
    static std::unique_ptr<SoundFileReader> Open(const std::string &path, Container container, const RawLayout &raw,
                                                 std::string &error);
    virtual ~SoundFileReader() = default;

    // Up to `frames` frames, interleaved, in Format(); returns the frames read (0 at the end).
    virtual size_t Read(std::vector<uint8_t> &bytes, size_t frames) = 0;

    // The frames the file's header says it holds; nullopt for raw files and
    // headers that leave the length open. More than Read() delivers: the
    // file is cut short.
    std::optional<int64_t> DeclaredFrames() const { return declared_frames_; }

    // Why Read() stopped short of the end, or empty when it reached it.
    const std::string &ReadError() const { return read_error_; }

    const vemo_signal::SampleFormat &Format() const { return *layout_.format; }
    int RateHz() const { return layout_.rate_hz; }
    int Channels() const { return layout_.channels; }

protected:
    SoundFileReader(const RawLayout &layout, std::optional<int64_t> declared_frames)
        : layout_(layout), declared_frames_(declared_frames)
    {
    }
    RawLayout layout_;
    std::optional<int64_t> declared_frames_;
    std::string read_error_;
};

} // namespace admtool

#endif
