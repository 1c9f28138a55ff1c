// Bytes whose place within a 4 KiB page can be chosen. With glibc's
// rep-movsb memmove on AMD Zen (this machine), a copy whose destination lies
// a few bytes past its source modulo 4 KiB runs about 25 times slower. Where
// a host's buffers fall is chance, so the figures keep every copy clear of
// that case, and one benchmark shows it on purpose.
#ifndef VEMO_BENCH_PLACED_BYTES_H
#define VEMO_BENCH_PLACED_BYTES_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vemo_bench {

class PlacedBytes {
public:
    explicit PlacedBytes(size_t size);  // zero-filled, cache-line aligned

    uint8_t *Data() { return storage_.data() + offset_; }
    const uint8_t *Data() const { return storage_.data() + offset_; }
    size_t Size() const { return size_; }

    // Moves the content a cache line at a time until it lies more than a line
    // from `other` modulo 4 KiB.
    void PlaceApartFrom(const void *other);
    // Moves the content so that `other` lies `distanceBytes` after it modulo
    // 4 KiB: a copy from here to `other` then takes the slow path.
    void PlaceBehind(const void *other, size_t distanceBytes);

private:
    void MoveTo(size_t offset);

    std::vector<uint8_t> storage_;
    size_t offset_;
    size_t size_;
};

} // namespace vemo_bench

#endif
