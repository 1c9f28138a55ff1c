/*
 * Turns 16-bit samples into the little-endian bytes of a chosen host format: each sample is
 * shifted to that format's full scale and appended to one growing buffer. An unknown format throws
 * only when a sample reaches the switch, so an empty input gives an empty buffer for any code.
 */
#include "sample_encoding.h"

#include <cstring>
#include <stdexcept>

#include "vemoadm/vemo_adm.h"

namespace vemo_test {
namespace {

void PutLittleEndian(std::vector<uint8_t> &out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void PutFloat(std::vector<uint8_t> &out, int16_t sample)
{
    const float value = static_cast<float>(sample) / 32768.0f;
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    PutLittleEndian(out, bits, 4);
}

} // namespace

std::vector<uint8_t> EncodeSamples(int32_t format, const std::vector<int16_t> &samples)
{
    std::vector<uint8_t> out;
    for (int16_t s : samples) {
        // Sign-extended, then made unsigned so the shifts work on plain bits: -1 is 0xFFFFFFFF,
        // and << 8 leaves 00 FF FF as its packed 24-bit bytes.
        const auto widened = static_cast<uint32_t>(static_cast<int32_t>(s));
        switch (format) {
        case ADM_FORMAT_S16:
        case ADM_FORMAT_IEC61937:
        case ADM_FORMAT_ALT_S16:
            PutLittleEndian(out, widened, 2);
            break;
        case ADM_FORMAT_U8:
            // Keeps the top byte and moves zero to 128: -32768 gives 0, 32512 gives 255.
            out.push_back(static_cast<uint8_t>((s >> 8) + 128));
            break;
        case ADM_FORMAT_S32:
        case ADM_FORMAT_ALT_S32:
            PutLittleEndian(out, widened << 16, 4);
            break;
        case ADM_FORMAT_Q8_24:
            PutLittleEndian(out, widened << 9, 4);  // 8.24 fixed point: 1.0 is 1 << 24
            break;
        case ADM_FORMAT_F32:
        case ADM_FORMAT_ALT_F32:
            PutFloat(out, s);
            break;
        case ADM_FORMAT_S24_PACKED:
        case ADM_FORMAT_ALT_S24_PACKED:
            PutLittleEndian(out, widened << 8, 3);
            break;
        default:
            throw std::invalid_argument("no encoding for this format");
        }
    }
    return out;
}

} // namespace vemo_test
