#include "audio/sound_file_reader.h"

#include <sndfile.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

#include "audio/wav_header.h"

namespace admtool {
namespace {

class RawReader final : public SoundFileReader {
public:
    RawReader(std::FILE *file, const RawLayout &layout) : SoundFileReader(layout, std::nullopt), file_(file, &std::fclose)
    {
    }

    size_t Read(std::vector<uint8_t> &bytes, size_t frames) override
    {
        const size_t frame_bytes = Format().bytes * static_cast<size_t>(Channels());
        bytes.resize(frames * frame_bytes);
        const size_t got = std::fread(bytes.data(), 1, bytes.size(), file_.get());
        if (got < bytes.size() && std::ferror(file_.get()) != 0) {
            read_error_ = std::generic_category().message(errno);
        }
        bytes.resize(got / frame_bytes * frame_bytes);  // a trailing partial frame is not audio
        return got / frame_bytes;
    }

private:
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file_;
};

class SndfileReader final : public SoundFileReader {
public:
    SndfileReader(SNDFILE *file, const RawLayout &layout, std::optional<int64_t> declared_frames)
        : SoundFileReader(layout, declared_frames), file_(file, &sf_close)
    {
    }

    size_t Read(std::vector<uint8_t> &bytes, size_t frames) override
    {
        const size_t samples = frames * static_cast<size_t>(Channels());
        const auto count = static_cast<sf_count_t>(frames);
        sf_count_t got = 0;
        if (std::string_view(Format().name) == "f32") {
            floats_.resize(samples);
            got = sf_readf_float(file_.get(), floats_.data(), count);
        } else {
            ints_.resize(samples);
            got = sf_readf_int(file_.get(), ints_.data(), count);
        }
        if (got < count && sf_error(file_.get()) != SF_ERR_NO_ERROR) {
            read_error_ = sf_strerror(file_.get());
        }
        const auto frames_read = static_cast<size_t>(got < 0 ? 0 : got);
        bytes.resize(frames_read * static_cast<size_t>(Channels()) * 4);
        std::memcpy(bytes.data(), floats_.empty() ? static_cast<const void *>(ints_.data()) : floats_.data(),
                    bytes.size());
        return frames_read;
    }

private:
    std::unique_ptr<SNDFILE, int (*)(SNDFILE *)> file_;
    std::vector<float> floats_;  // one of the two is used, by the file's kind
    std::vector<int> ints_;
};

// libsndfile sizes a WAV by the bytes present, so its header is read here;
// other containers (FLAC's stream info) it reports as declared.
std::optional<int64_t> HeaderFrames(const std::string &path, const SF_INFO &info)
{
    const int major = info.format & SF_FORMAT_TYPEMASK;
    if (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64) {
        const auto frames = WavDeclaredFrames(path);
        return frames ? std::optional<int64_t>(static_cast<int64_t>(*frames)) : std::nullopt;
    }
    // An unknown length reads as the largest count.
    return info.frames > 0 && info.frames < SF_COUNT_MAX / 2 ? std::optional<int64_t>(info.frames) : std::nullopt;
}

} // namespace

std::unique_ptr<SoundFileReader> SoundFileReader::Open(const std::string &path, Container container,
                                                       const RawLayout &raw, std::string &error)
{
    if (container == Container::kRaw) {
        std::FILE *file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) {
            error = "cannot open " + path + ": " + std::generic_category().message(errno);
            return nullptr;
        }
        return std::make_unique<RawReader>(file, raw);
    }
    SF_INFO info{};
    SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        error = "cannot open " + path + ": " + sf_strerror(nullptr);
        return nullptr;
    }
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    const bool is_float = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
    const RawLayout layout{vemo_signal::FindSampleFormat(is_float ? "f32" : "s32"), info.samplerate, info.channels};
    return std::make_unique<SndfileReader>(file, layout, HeaderFrames(path, info));
}

} // namespace admtool
