// The audio passes bit for bit, as a host connects the buffers: separate
// ones, an input's own buffer as its output (in place), and for stereo the
// pair crossed over; with measurement on and off, in blocks of odd lengths
// and in one longer than a stereo probe sets aside.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "probe_test.h"

namespace vemo_test {
namespace {

enum class Buffers { kSeparate, kInPlace, kCrossed };

struct ProbeKind {
    const char *name;
    Form form;
    int channels;
};

using PassCase = std::tuple<ProbeKind, Buffers, bool /* measuring */>;

class Passthrough : public ::testing::TestWithParam<PassCase> {
protected:
    virtual_host::VirtualClock clock_;
    virtual_host::LogCapture log_;
};

// Every 32-bit pattern is a float a host may pass: NaNs with payloads,
// infinities, subnormals, negative zero among them.
std::vector<uint32_t> RandomBits(std::mt19937 &random, size_t count)
{
    std::vector<uint32_t> bits(count);
    for (auto &b : bits) {
        b = static_cast<uint32_t>(random());
    }
    return bits;
}

TEST_P(Passthrough, OutputsAreTheInputsBitForBit)
{
    const auto &[kind, buffers, measuring] = GetParam();
    DebugParameter parameter(measuring ? "1" : "0");
    // Room for 1024 frames where the host says it: the last block is longer.
    HostedProbe probe({kind.form, kind.channels, 48000, 1024});
    ASSERT_TRUE(probe.Valid());
    probe.SetHandle(3);
    probe.Activate();

    std::mt19937 random(42);
    const size_t blocks[] = {1, 7, 256, 1023, 4099};
    for (const size_t frames : blocks) {
        const auto channels = static_cast<size_t>(kind.channels);
        std::vector<std::vector<uint32_t>> in(channels);
        std::vector<std::vector<uint32_t>> out(channels, std::vector<uint32_t>(frames, 0xDEADBEEF));
        for (auto &channel : in) {
            channel = RandomBits(random, frames);
        }
        const auto expected = in;
        std::vector<float *> inPorts(channels);
        std::vector<float *> outPorts(channels);
        for (size_t c = 0; c < channels; ++c) {
            inPorts[c] = reinterpret_cast<float *>(in[c].data());
            outPorts[c] = buffers == Buffers::kSeparate ? reinterpret_cast<float *>(out[c].data()) : inPorts[c];
        }
        if (buffers == Buffers::kCrossed) {
            std::swap(outPorts[0], outPorts[1]);
        }
        for (size_t c = 0; c < channels; ++c) {
            probe.ConnectInput(static_cast<int>(c), inPorts[c]);
            probe.ConnectOutput(static_cast<int>(c), outPorts[c]);
        }
        probe.Run(frames);
        for (size_t c = 0; c < channels; ++c) {
            EXPECT_EQ(std::memcmp(outPorts[c], expected[c].data(), frames * sizeof(float)), 0)
                << "channel " << c << " of a block of " << frames << " frames";
        }
    }
    probe.Deactivate();
}

const ProbeKind kKinds[] = {{"ladspa_mono", Form::kLadspa, 1},
                            {"ladspa_stereo", Form::kLadspa, 2},
                            {"lv2_mono", Form::kLv2, 1},
                            {"lv2_stereo", Form::kLv2, 2}};

// A mono probe has no pair to cross.
std::vector<PassCase> Cases()
{
    std::vector<PassCase> cases;
    for (const ProbeKind &kind : kKinds) {
        for (const Buffers buffers : {Buffers::kSeparate, Buffers::kInPlace, Buffers::kCrossed}) {
            for (const bool measuring : {true, false}) {
                if (buffers != Buffers::kCrossed || kind.channels == 2) {
                    cases.emplace_back(kind, buffers, measuring);
                }
            }
        }
    }
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<PassCase> &row)
{
    const char *buffers[] = {"separate", "in_place", "crossed"};
    return std::string(std::get<0>(row.param).name) + "_" + buffers[static_cast<int>(std::get<1>(row.param))] +
           (std::get<2>(row.param) ? "_measuring" : "_off");
}

INSTANTIATE_TEST_SUITE_P(Connections, Passthrough, ::testing::ValuesIn(Cases()), CaseName);

} // namespace
} // namespace vemo_test
