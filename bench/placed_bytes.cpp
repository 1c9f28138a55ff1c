/*
 * Shifts content inside a vector two pages larger than it, so that its address modulo 4096 can be
 * chosen relative to another buffer.
 */
#include "placed_bytes.h"

#include <cstring>

#include "cache_line.h"

namespace vemo_bench {
namespace {

constexpr size_t kPageBytes = 4096;
constexpr size_t kLineBytes = AdmAudioDelayMeasurement::kCacheLineBytes;

size_t PageOffset(const void *p) { return reinterpret_cast<uintptr_t>(p) % kPageBytes; }

// Distance from `from` to `to` modulo a page, either way round.
size_t PageDistance(const void *from, const void *to)
{
    // Adding a page first keeps the unsigned difference from wrapping: 4090 to 10 gives 16; 10 to
    // 4090 gives 4080, folded to 16.
    const size_t ahead = (PageOffset(to) + kPageBytes - PageOffset(from)) % kPageBytes;
    return ahead < kPageBytes - ahead ? ahead : kPageBytes - ahead;
}

} // namespace

// storage_ must stay declared before offset_, which reads its address: 16 modulo 64 gives offset
// 48.
PlacedBytes::PlacedBytes(size_t size)
    : storage_(size + 2 * kPageBytes),
      offset_((kLineBytes - reinterpret_cast<uintptr_t>(storage_.data()) % kLineBytes) % kLineBytes),
      size_(size)
{
}

void PlacedBytes::PlaceApartFrom(const void *other)
{
    size_t offset = offset_;
    while (PageDistance(storage_.data() + offset, other) <= kLineBytes) {
        offset += kLineBytes;
    }
    MoveTo(offset);
}

void PlacedBytes::PlaceBehind(const void *other, size_t distanceBytes)
{
    const size_t wanted = (PageOffset(other) + kPageBytes - distanceBytes % kPageBytes) % kPageBytes;
    MoveTo((wanted + kPageBytes - PageOffset(storage_.data())) % kPageBytes);
}

void PlacedBytes::MoveTo(size_t offset)
{
    // memmove, because the old and new ranges can overlap.
    std::memmove(storage_.data() + offset, storage_.data() + offset_, size_);
    offset_ = offset;
}

} // namespace vemo_bench
