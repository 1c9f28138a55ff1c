/*
 * Walks the chunks of a RIFF or RF64 WAVE file to find its format chunk, where the samples start
 * and how many bytes they claim. ReadWavLayout reads from the current position, which must be the
 * beginning of the file, and stops at the data chunk, so format and ds64 chunks count only when
 * they come earlier. DeclaredFrames turns the layout into a frame count, and WavDeclaredFrames
 * does both for a path.
 */
#include "audio/wav_header.h"

#include <sys/types.h>

#include <cstring>
#include <memory>

#include <fmt/format.h>

namespace admtool {
namespace {

uint64_t Little(const unsigned char *bytes, size_t count)
{
    uint64_t value = 0;
    // Runs from the last byte down, as the first is the least significant: hex bytes 10 27 give
    // 10000.
    for (size_t i = count; i-- > 0;) {
        value = value << 8 | bytes[i];
    }
    return value;
}

constexpr uint64_t kOpenLength = 0xFFFFFFFF;  // also RF64's "see ds64"
// A format chunk is 16 to 40 bytes; codecs add a few more.
constexpr uint64_t kLargestFormatChunk = uint64_t{64} * 1024;
constexpr size_t kFormatBytesRead = 14;  // up to the block size

} // namespace

Result<WavLayout> ReadWavLayout(std::FILE *file, const std::string &path)
{
    unsigned char head[12];
    if (std::fread(head, 1, sizeof head, file) != sizeof head || std::memcmp(head + 8, "WAVE", 4) != 0 ||
        (std::memcmp(head, "RIFF", 4) != 0 && std::memcmp(head, "RF64", 4) != 0)) {
        return InputError(path + " is no WAV file: it does not start with a RIFF or RF64 WAVE header");
    }
    WavLayout layout;
    layout.rf64 = std::memcmp(head, "RF64", 4) == 0;
    bool have_format = false;
    uint64_t ds64_data_bytes = 0;
    unsigned char chunk[8];
    while (std::fread(chunk, 1, sizeof chunk, file) == sizeof chunk) {
        const uint64_t size = Little(chunk + 4, 4);
        // The next chunk is located from here, however much of this one gets read: a 5-byte body
        // at 100 leads to 106.
        const auto body = static_cast<uint64_t>(ftello(file));
        if (std::memcmp(chunk, "data", 4) == 0) {
            if (!have_format) {
                return InputError(path + " holds its samples before any format chunk");
            }
            layout.data_offset = body;
            // An open length in a RIFF file, or in RF64 without a ds64 size, sets no data_bytes.
            if (size != kOpenLength) {
                layout.data_bytes = size;
            } else if (layout.rf64 && ds64_data_bytes != 0) {
                layout.data_bytes = ds64_data_bytes;
            }
            return layout;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < kFormatBytesRead || size > kLargestFormatChunk) {
                return InputError(fmt::format("{} has a format chunk of {} bytes", path, size));
            }
            layout.format.resize(size);
            const size_t got = std::fread(layout.format.data(), 1, layout.format.size(), file);
            // A truncated chunk that still reaches the block size counts as a format, so the final
            // error then names the missing data chunk.
            if (got >= kFormatBytesRead) {
                layout.block_bytes = Little(layout.format.data() + 12, 2);
                have_format = true;
            }
            if (got < layout.format.size()) {
                break;  // the file ends inside it
            }
        } else if (std::memcmp(chunk, "ds64", 4) == 0 && size >= 16) {
            unsigned char fields[16];
            if (std::fread(fields, 1, sizeof fields, file) != sizeof fields) {
                break;
            }
            ds64_data_bytes = Little(fields + 8, 8);  // after the RIFF size
        }
        // Chunks are padded to an even size.
        if (fseeko(file, static_cast<off_t>(body + size + (size & 1)), SEEK_SET) != 0) {
            break;
        }
    }
    return InputError(path + " holds no " + (have_format ? "data" : "format") + " chunk");
}

std::optional<uint64_t> DeclaredFrames(const WavLayout &layout)
{
    // Zero bytes are treated like an open length, and the test on block_bytes guards the division
    // below.
    if (layout.block_bytes == 0 || !layout.data_bytes || *layout.data_bytes == 0) {
        return std::nullopt;
    }
    // Whole blocks only: 10 bytes in 4-byte blocks are 2 frames.
    return *layout.data_bytes / layout.block_bytes;
}

std::optional<uint64_t> WavDeclaredFrames(const std::string &path)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        return std::nullopt;
    }
    const auto layout = ReadWavLayout(file.get(), path);
    return layout ? DeclaredFrames(*layout) : std::nullopt;
}

} // namespace admtool
