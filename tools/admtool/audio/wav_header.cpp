#include "audio/wav_header.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace admtool {
namespace {

uint64_t Little(const unsigned char *bytes, size_t count)
{
    uint64_t value = 0;
    for (size_t i = count; i-- > 0;) {
        value = value << 8 | bytes[i];
    }
    return value;
}

constexpr uint64_t kOpenLength = 0xFFFFFFFF;  // also RF64's "see ds64"

} // namespace

std::optional<uint64_t> WavDeclaredFrames(const std::string &path)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    unsigned char head[12];
    if (!file || std::fread(head, 1, sizeof head, file.get()) != sizeof head || std::memcmp(head + 8, "WAVE", 4) != 0) {
        return std::nullopt;
    }
    const bool rf64 = std::memcmp(head, "RF64", 4) == 0;
    if (!rf64 && std::memcmp(head, "RIFF", 4) != 0) {
        return std::nullopt;
    }
    uint64_t ds64_data_bytes = 0;
    uint64_t block_bytes = 0;
    unsigned char chunk[8];
    while (std::fread(chunk, 1, sizeof chunk, file.get()) == sizeof chunk) {
        const uint64_t size = Little(chunk + 4, 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            const uint64_t data_bytes = rf64 && size == kOpenLength ? ds64_data_bytes : size;
            if (block_bytes == 0 || data_bytes == 0 || (!rf64 && data_bytes == kOpenLength)) {
                return std::nullopt;
            }
            return data_bytes / block_bytes;
        }
        unsigned char body[28] = {};
        const size_t wanted = std::memcmp(chunk, "ds64", 4) == 0 ? 16 : std::memcmp(chunk, "fmt ", 4) == 0 ? 14 : 0;
        if (wanted > size || std::fread(body, 1, wanted, file.get()) != wanted) {
            return std::nullopt;
        }
        if (wanted == 16) {
            ds64_data_bytes = Little(body + 8, 8);  // after the RIFF size
        } else if (wanted == 14) {
            block_bytes = Little(body + 12, 2);
        }
        // Chunks are padded to an even size.
        if (std::fseek(file.get(), static_cast<long>(size - wanted + (size & 1)), SEEK_CUR) != 0) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace admtool
