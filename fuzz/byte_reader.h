// Reads a fuzz input as a stream of little-endian fields. Past the end every
// field reads as zero, so any input decodes to a complete call sequence.
#ifndef VEMO_FUZZ_BYTE_READER_H
#define VEMO_FUZZ_BYTE_READER_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace vemo_fuzz {

class ByteReader {
public:
    ByteReader(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    bool Empty() const { return at_ >= size_; }

    uint8_t U8() { return Empty() ? 0 : data_[at_++]; }
    uint16_t U16() { return static_cast<uint16_t>(Unsigned(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Unsigned(4)); }
    uint64_t U64() { return Unsigned(8); }

    // Up to `count` bytes, fewer when the input runs out.
    std::string Bytes(size_t count)
    {
        const size_t available = Empty() ? 0 : size_ - at_;
        const size_t taken = count < available ? count : available;
        std::string out(reinterpret_cast<const char *>(data_ + at_), taken);
        at_ += taken;
        return out;
    }

    std::string Rest() { return Bytes(size_); }

private:
    uint64_t Unsigned(int bytes)
    {
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            value |= static_cast<uint64_t>(U8()) << (8 * i);
        }
        return value;
    }

    const uint8_t *data_;
    size_t size_;
    size_t at_ = 0;
};

} // namespace vemo_fuzz

#endif
