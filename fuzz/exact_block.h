// A heap block whose usable bytes end exactly where the block ends, starting
// `offset` bytes in, so it is misaligned for any offset that is not a multiple
// of the sample width. A read or write past the end is caught by the
// sanitizers and by valgrind.
#ifndef VEMO_FUZZ_EXACT_BLOCK_H
#define VEMO_FUZZ_EXACT_BLOCK_H

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vemo_fuzz {

class ExactBlock {
public:
    ExactBlock(size_t bytes, size_t offset)
        : storage_(new uint8_t[bytes + offset]), data_(storage_.get() + offset), size_(bytes)
    {
    }

    uint8_t *data() { return data_; }
    const uint8_t *data() const { return data_; }
    size_t size() const { return size_; }

private:
    std::unique_ptr<uint8_t[]> storage_;
    uint8_t *data_;
    size_t size_;
};

} // namespace vemo_fuzz

#endif
