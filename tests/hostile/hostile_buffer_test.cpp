// Hostile buffers and stream configurations, through the detector class and
// through ADMDetect: every channel count, rate, format code and size at its
// limits, and data that starts misaligned. The data always lies in a heap
// block that ends where the buffer ends (or is shorter still, for a size
// that must be refused unread), so any read past it is caught by the
// sanitizers and valgrind. Expected: the buffer's one error message or
// nothing; an accepted buffer is scanned up to its last whole frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pool/adm_pool.h"
#include "vemoadm/audio_delay_measurement.h"
#include "debug_parameter.h"
#include "detector/accepted_formats.h"
#include "exact_block.h"
#include "host_session.h"
#include "log_capture.h"
#include "sample_encoding.h"
#include "vemoadm/vemo_adm.h"

namespace {

using AdmAudioDelayMeasurement::AudioDelayMeasurement;
using AdmAudioDelayMeasurement::BytesPerSample;
using AdmAudioDelayMeasurement::GetADMPoolInstance;
using AdmAudioDelayMeasurement::kMaxBufferBytes;

constexpr const char *kNone = nullptr;  // accepted: nothing logged
// The two refusals are compared whole with the log, so a change of wording in the library fails
// these tests. They are distinct outcomes: format -1 expects this one, format -2 the next.
constexpr const char *kInvalidParameters = "CheckMockedPcmData: invalid parameters, abort analyze";
constexpr const char *kSetAgentFail = "CheckMockedPcmData: SetAgent fail, abort analyze";
// A size the library must refuse without reading gets a block this small.
constexpr size_t kRefusedBlockBytes = 16;
// Half of 16-bit full scale (16384 of 32768), with a zero low byte, so its top eight bits alone
// still hold the whole value.
constexpr int16_t kLoud = 0x4000;

// `size` is what the library is told, not always what is allocated: the UINT64_MAX row has only a
// small block behind it. `message` is the single line expected in the log.
struct BufferCase {
    const char *name;
    ADMAudioConfig cfg;
    uint64_t size;
    size_t misalignment;
    const char *message;  // or kNone
};

// Silence in the buffer's format, with the last whole frame loud: detection
// then shows that the scan reached the buffer's end.
vemo_fuzz::ExactBlock HostBuffer(const BufferCase &c)
{
    // The first size over the limit still gets a block of its full length; anything larger gets
    // the small one. The test also keeps the cast to size_t away from huge sizes.
    const bool readable = c.size <= kMaxBufferBytes + 1;
    vemo_fuzz::ExactBlock block(readable ? static_cast<size_t>(c.size) : kRefusedBlockBytes, c.misalignment);
    std::memset(block.data(), 0, block.size());
    // Refused rows leave here, so a format code the library does not know never reaches the
    // division by its sample size, nor a zero channel count the division into frames.
    if (c.message != kNone || c.cfg.channels == 0) {
        return block;
    }
    const uint64_t samples = block.size() / BytesPerSample(c.cfg.format);
    std::vector<int16_t> values(samples, 0);
    // 960 bytes of 16-bit stereo are 480 samples and 240 frames, so samples 478 and 479 become
    // loud. With UINT64_MAX channels there is no whole frame, and `frames - 1` would wrap without
    // the check.
    const uint64_t frames = samples / c.cfg.channels;
    if (frames != 0) {
        std::fill_n(values.begin() + static_cast<std::ptrdiff_t>((frames - 1) * c.cfg.channels),
                    static_cast<std::ptrdiff_t>(c.cfg.channels), kLoud);
    }
    const std::vector<uint8_t> encoded = vemo_test::EncodeSamples(c.cfg.format, values);
    // Only whole samples are copied. In the 15359-byte 16-bit row they fill 15358 bytes, and the
    // odd last byte keeps its zero from the memset.
    std::copy(encoded.begin(), encoded.end(), block.data());
    return block;
}

// Must agree with HostBuffer on when a loud frame is written. The order of the conditions matters:
// the message is checked before the sample size is asked for. One byte of 16-bit stereo gives 0
// samples against 2 channels, so no peak is expected.
bool ExpectsLastFrameLoud(const BufferCase &c)
{
    return c.message == kNone && c.cfg.channels != 0 && c.size / BytesPerSample(c.cfg.format) >= c.cfg.channels;
}

std::vector<std::string> Expected(const BufferCase &c)
{
    return c.message == kNone ? std::vector<std::string>{} : std::vector<std::string>{c.message};
}

constexpr ADMAudioConfig Cfg(uint64_t channels, uint64_t rate, int32_t format) { return {channels, rate, format}; }

// Most rows change one thing in an accepted buffer of 960 bytes, stereo, 48 kHz, format 1. The
// format rows pair accepted codes with their refused neighbours, such as 0x0D000000 with the codes
// one below and one above it. Both suites run every row, so a new one must hold for the class and
// for ADMDetect alike.
const BufferCase kCases[] = {
    {"NoChannels", Cfg(0, 48000, 1), 960, 0, kInvalidParameters},
    {"OneChannel", Cfg(1, 48000, 1), 960, 0, kNone},
    {"MostChannels", Cfg(UINT64_MAX, 48000, 1), 960, 0, kNone},
    {"ZeroRate", Cfg(2, 0, 1), 960, 0, kInvalidParameters},
    {"RateOne", Cfg(2, 1, 1), 960, 0, kNone},
    {"HighestRate", Cfg(2, UINT64_MAX, 1), 960, 0, kNone},
    {"Format1", Cfg(2, 48000, 1), 960, 0, kNone},
    {"Format2", Cfg(2, 48000, 2), 960, 0, kNone},
    {"Format3", Cfg(2, 48000, 3), 960, 0, kNone},
    {"Format4", Cfg(2, 48000, 4), 960, 0, kNone},
    {"Format5", Cfg(2, 48000, 5), 960, 0, kNone},
    {"Format6", Cfg(2, 48000, 6), 960, 0, kNone},
    {"Format0D000000", Cfg(2, 48000, 0x0D000000), 960, 0, kNone},
    {"Format3D000001", Cfg(2, 48000, 0x3D000001), 960, 0, kNone},
    {"Format3D000002", Cfg(2, 48000, 0x3D000002), 960, 0, kNone},
    {"Format3D000003", Cfg(2, 48000, 0x3D000003), 960, 0, kNone},
    {"Format3D000004", Cfg(2, 48000, 0x3D000004), 960, 0, kNone},
    {"Format0", Cfg(2, 48000, 0), 960, 0, kSetAgentFail},
    {"Format7", Cfg(2, 48000, 7), 960, 0, kSetAgentFail},
    {"FormatBelow0D000000", Cfg(2, 48000, 0x0CFFFFFF), 960, 0, kSetAgentFail},
    {"FormatAbove0D000000", Cfg(2, 48000, 0x0D000001), 960, 0, kSetAgentFail},
    {"Format3D000000", Cfg(2, 48000, 0x3D000000), 960, 0, kSetAgentFail},
    {"Format3D000005", Cfg(2, 48000, 0x3D000005), 960, 0, kSetAgentFail},
    {"FormatInt32Max", Cfg(2, 48000, INT32_MAX), 960, 0, kSetAgentFail},
    {"FormatInt32Min", Cfg(2, 48000, INT32_MIN), 960, 0, kSetAgentFail},
    {"FormatMinus2", Cfg(2, 48000, -2), 960, 0, kSetAgentFail},
    {"FormatInvalid", Cfg(2, 48000, -1), 960, 0, kInvalidParameters},
    {"Size0", Cfg(2, 48000, 1), 0, 0, kInvalidParameters},
    {"Size1", Cfg(2, 48000, 1), 1, 0, kNone},
    {"Size15360", Cfg(2, 48000, 1), 15360, 0, kNone},
    {"Size15360In24Bit", Cfg(2, 48000, 6), 15360, 0, kNone},
    {"Size15360In8BitMono", Cfg(1, 48000, 2), 15360, 0, kNone},
    {"Size15361", Cfg(2, 48000, 1), 15361, 0, kInvalidParameters},
    {"SizeMax", Cfg(2, 48000, 1), UINT64_MAX, 0, kInvalidParameters},
    {"OddSize16Bit", Cfg(1, 48000, 1), 15359, 0, kNone},
    {"Misaligned16BitBy1", Cfg(2, 48000, 1), 962, 1, kNone},
    {"Misaligned32BitBy2", Cfg(2, 48000, 3), 1920, 2, kNone},
    {"MisalignedFloatBy3", Cfg(2, 48000, 5), 1920, 3, kNone},
    {"Misaligned24BitBy1", Cfg(3, 48000, 6), 1449, 1, kNone},
    {"MisalignedQ824By1", Cfg(1, 48000, 4), 15360, 1, kNone},
};

// GoogleTest takes these as test name suffixes, so they must be unique and made of letters, digits
// and underscores.
std::string CaseName(const testing::TestParamInfo<BufferCase> &param) { return param.param.name; }

class HostileBufferToDetector : public testing::TestWithParam<BufferCase> {
protected:
    virtual_host::LogCapture log_;
};

// Calls the class directly on a new object, with no pool and no switching on, so a detected peak
// can only come from this one buffer.
TEST_P(HostileBufferToDetector, GivesItsMessageOrIsScannedToItsLastFrame)
{
    const BufferCase &c = GetParam();
    const vemo_fuzz::ExactBlock data = HostBuffer(c);
    AudioDelayMeasurement adm("handle=1:hostile");
    adm.CheckMockedPcmData(c.cfg, data.data(), c.size);
    EXPECT_EQ(log_.Messages(), Expected(c));
    // Refused buffers are checked here too: they must leave no peak behind.
    EXPECT_EQ(adm.GetDetector().peakInfo.detected, ExpectsLastFrameLoud(c));
    // The cache must stay within its bound whatever size was claimed, even UINT64_MAX.
    EXPECT_LE(adm.GetCache().size(), AdmAudioDelayMeasurement::kMaxBufferSamples);
}

INSTANTIATE_TEST_SUITE_P(Limits, HostileBufferToDetector, testing::ValuesIn(kCases), CaseName);

class HostileBufferToEntry : public testing::TestWithParam<BufferCase> {
protected:
    // The measurement outlives the test body, so it is removed here, which GoogleTest does even
    // after a failed ASSERT. Otherwise the next row would meet the detector this one left.
    void TearDown() override { EXPECT_TRUE(vemo_test::SwitchOffRemoving({kHandle})); }

    // Repeated as text in the "handle=61:hostile" lookup below; change both together.
    static constexpr int32_t kHandle = 61;
    virtual_host::LogCapture log_;
};

TEST_P(HostileBufferToEntry, GivesItsMessageOrIsScannedToItsLastFrame)
{
    const BufferCase &c = GetParam();
    const vemo_fuzz::ExactBlock data = HostBuffer(c);
    {
        // The parameter object lives only through EnableADM; both ADMDetect calls come after its
        // scope has ended.
        vemo_test::DebugParameter on("1");
        EnableADM();
    }
    ADMDetect(kHandle, "hostile", &c.cfg, data.data(), c.size);  // opens
    // Drops what the first call logged, so that the comparison below judges the second call alone.
    log_.Clear();
    ADMDetect(kHandle, "hostile", &c.cfg, data.data(), c.size);
    EXPECT_EQ(log_.Messages(), Expected(c));

    const auto pool = GetADMPoolInstance();
    ASSERT_NE(pool, nullptr);
    // Taken before the lookup and held while the raw pointer is in use. It ends with the test
    // body, before TearDown removes the handle.
    const AdmAudioDelayMeasurement::PoolReadHold reading(pool->Readers());
    const AudioDelayMeasurement *adm = pool->GetActivePtr("handle=61:hostile");
    // Holds for refused rows as well: the handle has its measurement even when neither buffer was
    // accepted.
    ASSERT_NE(adm, nullptr);
    EXPECT_EQ(adm->GetDetector().peakInfo.detected, ExpectsLastFrameLoud(c));
}

INSTANTIATE_TEST_SUITE_P(Limits, HostileBufferToEntry, testing::ValuesIn(kCases), CaseName);

} // namespace
