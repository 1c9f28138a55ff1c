/*
 * Writes a generated test signal to disk in chunks, either as bare encoded bytes through stdio or
 * as WAV, RF64 or FLAC through libsndfile. Both paths render a mono chunk, encode it with the
 * output format's own encoder and repeat each value over the channels; the libsndfile path then
 * turns the encoded bytes into left-justified integers or floats. The first failed write ends the
 * job with an error and leaves the partial file in place. output.format must be set before any of
 * this runs.
 */
#include "audio/sound_file_writer.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <memory>
#include <string_view>
#include <vector>

namespace admtool {
namespace {

constexpr size_t kChunkFrames = 4096;

// Formats not named here become 16-bit PCM, so only formats that ContainerHolds accepts for a
// sound file should arrive.
int SndfileSubtype(const vemo_signal::SampleFormat &format)
{
    const std::string_view name = format.name;
    if (name == "u8") {
        return SF_FORMAT_PCM_U8;
    }
    if (name == "s24") {
        return SF_FORMAT_PCM_24;
    }
    if (name == "s32") {
        return SF_FORMAT_PCM_32;
    }
    if (name == "f32") {
        return SF_FORMAT_FLOAT;
    }
    return SF_FORMAT_PCM_16;
}

// libsndfile takes integers left-justified in 32 bits; shifting the exactly
// quantised sample keeps WAV and raw files sample-identical.
int32_t LeftJustified(const vemo_signal::SampleFormat &format, const uint8_t *bytes)
{
    const std::string_view name = format.name;
    if (name == "u8") {
        // Byte 0 becomes -128 and lands at the lowest 32-bit value, 128 becomes 0. The shift is
        // done unsigned, as the signed one could overflow.
        return static_cast<int32_t>(static_cast<uint32_t>(bytes[0] - 128) << 24);
    }
    if (name == "s24") {
        return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) << 8 | static_cast<uint32_t>(bytes[1]) << 16 |
                                    static_cast<uint32_t>(bytes[2]) << 24);
    }
    if (name == "s32") {
        int32_t v;
        std::memcpy(&v, bytes, sizeof v);
        return v;
    }
    // Whatever is left must be a two-byte format; -1 becomes 0xFFFF0000, its bits moved up by 16.
    int16_t v;
    std::memcpy(&v, bytes, sizeof v);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(v)) << 16);
}

void Report(const WriteProgress &progress, int64_t frames_written)
{
    // 1048576 frames, about 22 seconds at 48 kHz. The count is tested after each chunk, so a
    // shorter last chunk is reported only if the total happens to be a multiple.
    constexpr int64_t kEveryFrames = int64_t{kChunkFrames} * 256;
    if (progress && frames_written % kEveryFrames == 0) {
        progress(frames_written);
    }
}

Status WriteRaw(const OutputFile &output, const vemo_signal::TestSignal &signal, const WriteProgress &progress)
{
    // The deleter covers the early returns; the normal path releases the handle first, so it is
    // closed once and the result can be checked.
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(output.path.c_str(), "wb"), &std::fclose);
    if (!file) {
        return InputError("cannot create " + output.path + ": " + std::generic_category().message(errno));
    }
    std::vector<double> mono(kChunkFrames);
    std::vector<uint8_t> bytes(kChunkFrames * output.format->bytes * static_cast<size_t>(output.channels));
    for (int64_t at = 0; at < signal.LengthFrames(); at += static_cast<int64_t>(kChunkFrames)) {
        // A signal of 10000 frames is written as 4096, 4096 and 1808.
        const auto frames = static_cast<size_t>(std::min<int64_t>(kChunkFrames, signal.LengthFrames() - at));
        signal.Render(at, mono.data(), frames);
        const size_t channels = static_cast<size_t>(output.channels);
        vemo_signal::EncodeOnEveryChannel(*output.format, mono.data(), frames, channels, bytes.data());
        const size_t length = frames * channels * output.format->bytes;
        if (std::fwrite(bytes.data(), 1, length, file.get()) != length) {
            return InputError("cannot write " + output.path + ": " + std::generic_category().message(errno));
        }
        Report(progress, at + static_cast<int64_t>(frames));
    }
    // The last buffered bytes reach the file only here.
    if (std::fclose(file.release()) != 0) {
        return InputError("cannot write " + output.path + ": " + std::generic_category().message(errno));
    }
    return Done{};
}

Status WriteSndfile(const OutputFile &output, const vemo_signal::TestSignal &signal, const WriteProgress &progress)
{
    SF_INFO info{};
    info.samplerate = static_cast<int>(std::lround(signal.RateHz()));
    info.channels = output.channels;
    // The choice between WAV and RF64 is fixed when the file is opened, so it is made from the
    // signal's full length before any sample is written.
    info.format = SndfileMajorFormat(output.container, SampleBytes(output, signal.LengthFrames())) |
                  SndfileSubtype(*output.format);
    std::unique_ptr<SNDFILE, int (*)(SNDFILE *)> file(sf_open(output.path.c_str(), SFM_WRITE, &info), &sf_close);
    if (!file) {
        return InputError("cannot create " + output.path + ": " + sf_strerror(nullptr));
    }
    const bool is_float = std::string_view(output.format->name) == "f32";
    std::vector<double> mono(kChunkFrames);
    std::vector<int32_t> ints(kChunkFrames * static_cast<size_t>(output.channels));
    std::vector<float> floats(ints.size());
    uint8_t sample[4];
    for (int64_t at = 0; at < signal.LengthFrames(); at += static_cast<int64_t>(kChunkFrames)) {
        const auto frames = static_cast<size_t>(std::min<int64_t>(kChunkFrames, signal.LengthFrames() - at));
        signal.Render(at, mono.data(), frames);
        for (size_t i = 0; i < frames * static_cast<size_t>(output.channels); ++i) {
            // i counts interleaved samples, so dividing by the channels finds the frame: in
            // stereo, samples 4 and 5 both take mono[2].
            output.format->encode(mono[i / static_cast<size_t>(output.channels)], sample);
            if (is_float) {
                std::memcpy(&floats[i], sample, sizeof(float));
            } else {
                ints[i] = LeftJustified(*output.format, sample);
            }
        }
        // The writef calls count frames, not single samples, and so does the check below.
        const auto written = is_float ? sf_writef_float(file.get(), floats.data(), static_cast<sf_count_t>(frames))
                                      : sf_writef_int(file.get(), ints.data(), static_cast<sf_count_t>(frames));
        if (written != static_cast<sf_count_t>(frames)) {
            return InputError("cannot write " + output.path + ": " + sf_strerror(file.get()));
        }
        Report(progress, at + static_cast<int64_t>(frames));
    }
    // Closing writes the header's final sizes and the last buffered samples.
    if (const int status = sf_close(file.release()); status != SF_ERR_NO_ERROR) {
        return InputError("cannot write " + output.path + ": " + sf_error_number(status));
    }
    return Done{};
}

} // namespace

uint64_t SampleBytes(const OutputFile &output, int64_t frames)
{
    // Widened to 64 bits before multiplying, so long signals do not wrap. 48000 stereo s24 frames
    // give 288000.
    return static_cast<uint64_t>(frames) * static_cast<uint64_t>(output.channels) * output.format->bytes;
}

int SndfileMajorFormat(Container container, uint64_t sample_bytes)
{
    if (container == Container::kFlac) {
        return SF_FORMAT_FLAC;
    }
    // kRaw would get a WAV type here; WriteTestSignal sends raw output to WriteRaw instead. A size
    // exactly at the limit is still plain WAV.
    return sample_bytes > kLargestWavSampleBytes ? SF_FORMAT_RF64 : SF_FORMAT_WAV;
}

Status WriteTestSignal(const OutputFile &output, const vemo_signal::TestSignal &signal, const WriteProgress &progress)
{
    return output.container == Container::kRaw ? WriteRaw(output, signal, progress) : WriteSndfile(output, signal, progress);
}

} // namespace admtool
