// The bounded print with the library's own two formats: the time of day
// ("%02u:%02u:%02u.%03u", any field values) and the report text ("%s+%.2f",
// any time text, any float including NaN and infinities), into a heap block
// of exactly the destination size with any size and count. It either prints
// the whole text, exactly as printf would, within both limits, or fails with
// the destination left empty.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bounded_print.h"
#include "byte_reader.h"
#include "fuzz_check.h"

namespace {

using vemo_fuzz::ByteReader;

constexpr size_t kMaxDestBytes = 64;

size_t Limit(ByteReader &in)
{
    const uint8_t choice = in.U8();
    return choice < 0xF0 ? choice % (kMaxDestBytes + 1) : static_cast<size_t>(in.U64());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ByteReader in(data, size);
    const bool timeOfDay = (in.U8() & 1) != 0;
    const size_t destMax = in.U8() % (kMaxDestBytes + 1);
    const size_t count = Limit(in);
    const uint32_t hours = in.U32();
    const uint32_t minutes = in.U32();
    const uint32_t seconds = in.U32();
    const uint32_t millis = in.U32();
    float offsetMs;
    const uint32_t offsetBits = in.U32();
    std::memcpy(&offsetMs, &offsetBits, sizeof offsetMs);
    const std::string timeText = in.Rest();  // cut at a NUL, as a C string would be
    const double offset = offsetMs;

    // The text printf makes, with nothing cut.
    char expected[512];
    const int expectedLength = timeOfDay
        ? std::snprintf(expected, sizeof expected, "%02u:%02u:%02u.%03u", hours, minutes, seconds, millis)
        : std::snprintf(expected, sizeof expected, "%s+%.2f", timeText.c_str(), offset);
    VEMO_FUZZ_CHECK(expectedLength >= 0);

    // new char[0] is a valid block of no bytes: any access is an overflow.
    std::unique_ptr<char[]> dest(new char[destMax]);
    std::memset(dest.get(), 'x', destMax);
    const int printed = timeOfDay
        ? snprintf_s(dest.get(), destMax, count, "%02u:%02u:%02u.%03u", hours, minutes, seconds, millis)
        : snprintf_s(dest.get(), destMax, count, "%s+%.2f", timeText.c_str(), offset);

    const auto length = static_cast<size_t>(expectedLength);
    const bool fits = destMax != 0 && length < destMax && length <= count;
    if (!fits) {
        VEMO_FUZZ_CHECK(printed == -1);
        VEMO_FUZZ_CHECK(destMax == 0 || dest[0] == '\0');
        return 0;
    }
    VEMO_FUZZ_CHECK(printed == expectedLength);
    VEMO_FUZZ_CHECK(std::memcmp(dest.get(), expected, length + 1) == 0);
    return 0;
}
