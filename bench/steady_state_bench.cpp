// Steady state, one detector: ADMDetect on a buffer of a pair whose detector
// is set up, against the floor of copying the buffer and finding each
// frame's extremes once. Grid: formats 1, 3, 5, 6 (16-bit, 32-bit, float,
// packed 24-bit) x 1/2/8 channels x 240/480/960/3840 frames, on quiet
// buffers; 16-bit also on buffers carrying a burst. Points over the 15360
// bytes the detector accepts are left out.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "detector/accepted_formats.h"
#include "host_buffer.h"
#include "steady_calls.h"

namespace vemo_bench {
namespace {

struct SteadyCase {
    int32_t format;
    uint32_t channels;
    uint32_t frames;
    Content content;
};

void SteadyState(benchmark::State &state, SteadyCase c)
{
    HostBuffer buffer = MakeHostBuffer(c.format, c.channels, c.frames, c.content);
    if (TimeSteadyStateAgainstFloor(state, RealisticPair(0), buffer)) {
        state.SetLabel(std::to_string(buffer.bytes.Size()) + " bytes");
    }
}

// The same call with the host's bytes 16 bytes behind the working buffer
// modulo 4 KiB: what the conversion's memmove costs when a host's buffer
// happens to fall there on this machine.
void SlowCopyPlacement(benchmark::State &state)
{
    HostBuffer buffer = MakeHostBuffer(ADM_FORMAT_S16, 2, 960, Content::Quiet);
    TimeSteadyStateAgainstFloor(state, RealisticPair(0), buffer, Placement::JustBehindWorkingBuffer);
}
BENCHMARK(SlowCopyPlacement)->Name("SteadyState4KAliased/fmt1_s16/2ch/960frames/quiet");

const char *FormatName(int32_t format)
{
    switch (format) {
    case ADM_FORMAT_S16:
        return "s16";
    case ADM_FORMAT_S32:
        return "s32";
    case ADM_FORMAT_F32:
        return "float";
    default:
        return "s24packed";
    }
}

std::string CaseName(const SteadyCase &c)
{
    return std::string("SteadyState/fmt") + std::to_string(c.format) + "_" + FormatName(c.format) + "/" +
           std::to_string(c.channels) + "ch/" + std::to_string(c.frames) + "frames/" +
           (c.content == Content::Quiet ? "quiet" : "burst");
}

bool Accepted(const SteadyCase &c)
{
    return uint64_t{c.frames} * c.channels * AdmAudioDelayMeasurement::BytesPerSample(c.format) <= kMaxBufferBytes;
}

// Buffers longer than ADMDetect takes go to ADMDetectAnyLength: what HDMI
// and 7.1 devices carry, and a long period of 16-bit stereo.
const bool registeredAnyLength = [] {
    for (const Content content : {Content::Quiet, Content::Burst}) {
        for (const SteadyCase c : {SteadyCase{ADM_FORMAT_F32, 8, 1920, content}, SteadyCase{ADM_FORMAT_F32, 8, 4096, content},
                                   SteadyCase{ADM_FORMAT_S16, 2, 8192, content}}) {
            std::string name = CaseName(c);
            name.replace(0, std::string("SteadyState").size(), "SteadyStateAnyLength");
            benchmark::RegisterBenchmark(name.c_str(), SteadyState, c);
        }
    }
    return true;
}();

const bool registered = [] {
    for (const int32_t format : {ADM_FORMAT_S16, ADM_FORMAT_S32, ADM_FORMAT_F32, ADM_FORMAT_S24_PACKED}) {
        for (const Content content : {Content::Quiet, Content::Burst}) {
            if (content == Content::Burst && format != AdmAudioDelayMeasurement::kFormatPcm16) {
                continue;  // the scan sees the same 16-bit frames whatever the source format
            }
            for (const uint32_t channels : {1u, 2u, 8u}) {
                for (const uint32_t frames : {240u, 480u, 960u, 3840u}) {
                    const SteadyCase c{format, channels, frames, content};
                    if (Accepted(c)) {
                        benchmark::RegisterBenchmark(CaseName(c).c_str(), SteadyState, c);
                    }
                }
            }
        }
    }
    return true;
}();

} // namespace
} // namespace vemo_bench
