/*
 * Gives raw, WAV and FLAC input one pull interface: Open picks a reader by container, and the
 * caller then calls Read until it returns 0. Raw bytes come straight from stdio, WAV goes through
 * libsndfile over a WavView, and FLAC is opened by path once its marker has been checked. The
 * layout is fixed when a reader is built, so Format, RateHz and Channels hold before the first
 * Read. A short count alone doesn't tell the end from a failure; both readers leave the reason in
 * the base class's read_error_.
 */
#include "audio/sound_file_reader.h"

#include <sndfile.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "audio/wav_view.h"

namespace admtool {
namespace {

class RawReader final : public SoundFileReader {
public:
    // Takes ownership of `file`, which must be open. The layout needs a format and at least one
    // channel, as Read divides by the frame size made from them.
    RawReader(std::FILE *file, const RawLayout &layout)
        : SoundFileReader(layout, layout.format->name, std::nullopt), file_(file, &std::fclose)
    {
    }

    // Sizes the buffer for the whole request, then cuts it to what arrived. With s16 stereo a
    // frame is 4 bytes, so 10 bytes read give 2 frames and a buffer of 8 bytes.
    size_t Read(std::vector<uint8_t> &bytes, size_t frames) override
    {
        const size_t frame_bytes = Format().bytes * static_cast<size_t>(Channels());
        bytes.resize(frames * frame_bytes);
        const size_t got = std::fread(bytes.data(), 1, bytes.size(), file_.get());
        // fread returns a short count both at the end and on an error; only ferror tells them
        // apart, and errno is taken before another call can change it.
        if (got < bytes.size() && std::ferror(file_.get()) != 0) {
            read_error_ = std::generic_category().message(errno);
        }
        bytes.resize(got / frame_bytes * frame_bytes);  // a trailing partial frame is not audio
        return got / frame_bytes;
    }

private:
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file_;
};

// What libsndfile reads the file's samples as: the host format nearest.
enum class ReadAs { kShort, kInt, kFloat };

class SndfileReader final : public SoundFileReader {
public:
    // Takes over both the view and the open SNDFILE. `read_as` must match the layout's format,
    // since Read copies its typed buffer out byte for byte.
    SndfileReader(std::unique_ptr<WavView> view, SNDFILE *file, const RawLayout &layout, std::string file_format,
                  ReadAs read_as, std::optional<uint64_t> declared_frames)
        : SoundFileReader(layout, std::move(file_format), declared_frames),
          view_(std::move(view)),
          file_(file, &sf_close),
          read_as_(read_as)
    {
    }

    // Reads into the typed buffer that fits read_as_, then copies the whole frames out as bytes. A
    // request for 1024 stereo frames as shorts makes room for 2048 samples; if 300 frames arrive,
    // 300 * 2 * 2 = 1200 bytes are handed over.
    size_t Read(std::vector<uint8_t> &bytes, size_t frames) override
    {
        const size_t samples = frames * static_cast<size_t>(Channels());
        const auto count = static_cast<sf_count_t>(frames);
        sf_count_t got = 0;
        const void *read = nullptr;
        switch (read_as_) {
        case ReadAs::kShort:
            shorts_.resize(samples);
            got = sf_readf_short(file_.get(), shorts_.data(), count);
            read = shorts_.data();
            break;
        case ReadAs::kInt:
            ints_.resize(samples);
            got = sf_readf_int(file_.get(), ints_.data(), count);
            read = ints_.data();
            break;
        case ReadAs::kFloat:
            floats_.resize(samples);
            got = sf_readf_float(file_.get(), floats_.data(), count);
            read = floats_.data();
            break;
        }
        if (got < count && sf_error(file_.get()) != SF_ERR_NO_ERROR) {
            // libsndfile's own error comes first. The view is asked next, because a failed read
            // beneath libsndfile can look to it like a plain end of file.
            read_error_ = sf_strerror(file_.get());
        } else if (got < count && view_ && !view_->ReadError().empty()) {
            read_error_ = view_->ReadError();
        }
        // A negative count is clamped to 0 before the cast, which would otherwise turn it into a
        // huge size.
        const auto frames_read = static_cast<size_t>(got < 0 ? 0 : got);
        bytes.resize(frames_read * static_cast<size_t>(Channels()) * Format().bytes);
        // An empty read (an empty data chunk, the end) copies nothing, from no buffer at all.
        if (!bytes.empty()) {
            std::memcpy(bytes.data(), read, bytes.size());
        }
        return frames_read;
    }

private:
    std::unique_ptr<WavView> view_;  // what libsndfile reads a WAV through, so closed after it
    std::unique_ptr<SNDFILE, int (*)(SNDFILE *)> file_;
    ReadAs read_as_;
    std::vector<int16_t> shorts_;  // one of the three is used, by the file's kind
    std::vector<int32_t> ints_;
    std::vector<float> floats_;
};

// FLAC's stream info as libsndfile reports it; an unknown length reads as the largest count.
std::optional<uint64_t> FlacFrames(const SF_INFO &info)
{
    return info.frames > 0 && info.frames < SF_COUNT_MAX / 2 ? std::optional<uint64_t>(info.frames) : std::nullopt;
}

// libsndfile opens whatever it recognises; only what the name says is let through to it.
bool StartsWithFlacMarker(const std::string &path)
{
    // A file that doesn't open or holds fewer than four bytes counts as not FLAC; the null check
    // comes before the fread.
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    char marker[4];
    return file && std::fread(marker, 1, sizeof marker, file.get()) == sizeof marker &&
           std::memcmp(marker, "fLaC", 4) == 0;
}

struct FileSamples {
    std::string name;
    ReadAs read_as;
};

// The name keeps the file's own encoding for FileFormat, while read_as decides what the samples
// are delivered as: a u-law file reports "u-law" but arrives as s16. A subtype not listed is named
// by its number and read as 32-bit integers.
FileSamples SamplesOf(int subtype)
{
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
        return {"s8", ReadAs::kShort};
    case SF_FORMAT_PCM_U8:
        return {"u8", ReadAs::kShort};
    case SF_FORMAT_PCM_16:
        return {"s16", ReadAs::kShort};
    case SF_FORMAT_PCM_24:
        return {"s24", ReadAs::kInt};
    case SF_FORMAT_PCM_32:
        return {"s32", ReadAs::kInt};
    case SF_FORMAT_FLOAT:
        return {"f32", ReadAs::kFloat};
    case SF_FORMAT_DOUBLE:
        return {"f64", ReadAs::kFloat};
    case SF_FORMAT_ULAW:
        return {"u-law", ReadAs::kShort};
    case SF_FORMAT_ALAW:
        return {"a-law", ReadAs::kShort};
    default:
        break;
    }
    return {fmt::format("libsndfile subtype 0x{:04x}", subtype), ReadAs::kInt};
}

// Has to agree with the buffers in SndfileReader::Read: 2 bytes for shorts, 4 for ints and floats.
// Otherwise the memcpy there would take the wrong length.
const char *HostFormatName(ReadAs read_as)
{
    switch (read_as) {
    case ReadAs::kShort:
        return "s16";
    case ReadAs::kInt:
        return "s32";
    case ReadAs::kFloat:
        break;
    }
    return "f32";
}

} // namespace

Result<std::unique_ptr<SoundFileReader>> SoundFileReader::Open(const std::string &path, Container container,
                                                               const RawLayout &raw)
{
    if (container == Container::kRaw) {
        std::FILE *file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) {
            return InputError("cannot open " + path + ": " + std::generic_category().message(errno));
        }
        return std::unique_ptr<SoundFileReader>(std::make_unique<RawReader>(file, raw));
    }
    SF_INFO info{};
    std::unique_ptr<WavView> view;
    SNDFILE *file = nullptr;
    if (container == Container::kWav) {
        auto opened = WavView::Open(path);
        if (!opened) {
            return opened.error();
        }
        view = std::move(*opened);
        // libsndfile keeps the raw view pointer for its callbacks. Moving the unique_ptr into the
        // reader later leaves the WavView at the same address, so that pointer stays valid.
        file = sf_open_virtual(&WavView::Io(), SFM_READ, &info, view.get());
    } else {
        if (!StartsWithFlacMarker(path)) {
            return InputError(path + " is no FLAC file: it does not start with \"fLaC\"");
        }
        file = sf_open(path.c_str(), SFM_READ, &info);
    }
    if (file == nullptr) {
        // There is no handle to ask after a failed open, so a null one fetches libsndfile's last
        // open error.
        return InputError("cannot open " + path + ": " + sf_strerror(nullptr));
    }
    FileSamples samples = SamplesOf(info.format & SF_FORMAT_SUBMASK);
    const RawLayout layout{vemo_signal::FindSampleFormat(HostFormatName(samples.read_as)), info.samplerate,
                           info.channels};
    // Must run before `view` is moved from below. The namespace is spelled out because the member
    // DeclaredFrames would otherwise hide the free function.
    const std::optional<uint64_t> declared = view ? admtool::DeclaredFrames(view->Layout()) : FlacFrames(info);
    return std::unique_ptr<SoundFileReader>(std::make_unique<SndfileReader>(
        std::move(view), file, layout, std::move(samples.name), samples.read_as, declared));
}

} // namespace admtool
