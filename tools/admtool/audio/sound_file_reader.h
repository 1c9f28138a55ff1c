// Reads a recorded or generated signal back as host buffers: raw files in
// their own format, WAV and FLAC in the host format nearest to what the
// file holds (16 and 8 bits as s16, wider integers as s32, whose conversion
// to 16 bits keeps the top bits as it does for 24-bit streams, floating
// point as f32).
#ifndef ADMTOOL_AUDIO_SOUND_FILE_READER_H
#define ADMTOOL_AUDIO_SOUND_FILE_READER_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/sound_file.h"
#include "result.h"

namespace admtool {

struct RawLayout {
    const vemo_signal::SampleFormat *format = nullptr;
    int rate_hz = 48000;
    int channels = 2;
};

class SoundFileReader {
public:
    // `raw` describes a raw file; sound files describe themselves.
    static Result<std::unique_ptr<SoundFileReader>> Open(const std::string &path, Container container,
                                                         const RawLayout &raw);
    virtual ~SoundFileReader() = default;

    // Up to `frames` frames, interleaved, in Format(); returns the frames read (0 at the end).
    virtual size_t Read(std::vector<uint8_t> &bytes, size_t frames) = 0;

    // The frames the file's header says it holds, which may be any 64-bit
    // count; nullopt for raw files and headers that leave the length open.
    // More than Read() delivers: the file is cut short.
    std::optional<uint64_t> DeclaredFrames() const { return declared_frames_; }

    // Why Read() stopped short of the end, or empty when it reached it.
    const std::string &ReadError() const { return read_error_; }

    // The host format the samples are handed over in.
    const vemo_signal::SampleFormat &Format() const { return *layout_.format; }
    // What the file itself holds: "s16", "s24", "f64", ...
    const std::string &FileFormat() const { return file_format_; }
    int RateHz() const { return layout_.rate_hz; }
    int Channels() const { return layout_.channels; }

protected:
    SoundFileReader(const RawLayout &layout, std::string file_format, std::optional<uint64_t> declared_frames)
        : layout_(layout), file_format_(std::move(file_format)), declared_frames_(declared_frames)
    {
    }
    RawLayout layout_;
    std::string file_format_;
    std::optional<uint64_t> declared_frames_;
    std::string read_error_;
};

} // namespace admtool

#endif
