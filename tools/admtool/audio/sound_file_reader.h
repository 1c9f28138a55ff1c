// Reads a recorded or generated signal back as host buffers: raw files in
// their own format, WAV and FLAC in the host format nearest to what the
// file holds (floating point as f32, integers as s32, whose conversion to
// 16 bits keeps the top bits, as it does for 16- and 24-bit streams).
#ifndef ADMTOOL_AUDIO_SOUND_FILE_READER_H
#define ADMTOOL_AUDIO_SOUND_FILE_READER_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "audio/sound_file.h"

namespace admtool {

struct RawLayout {
    const SampleFormat *format = nullptr;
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

    const SampleFormat &Format() const { return *layout_.format; }
    int RateHz() const { return layout_.rate_hz; }
    int Channels() const { return layout_.channels; }

protected:
    explicit SoundFileReader(const RawLayout &layout) : layout_(layout) {}
    RawLayout layout_;
};

} // namespace admtool

#endif
