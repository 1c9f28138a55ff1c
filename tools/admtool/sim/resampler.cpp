/*
 * Turns a pull-style source into a resampled one: Pull runs the converter until it has delivered
 * exactly the frames asked for. Converter state and unused input survive between calls, so
 * successive calls continue one signal.
 */
#include "sim/resampler.h"

#include <samplerate.h>

#include <cstdio>
#include <cstdlib>

namespace admtool {
namespace {

constexpr size_t kInputChunkFrames = 1024;

} // namespace

Resampler::Resampler(int from_hz, int to_hz, std::function<void(float *, size_t)> pull)
    : pull_(std::move(pull)), ratio_(static_cast<double>(to_hz) / from_hz), input_(kInputChunkFrames),
      input_used_(kInputChunkFrames)
{
    int error = 0;
    // Medium quality keeps thousands of simulated bursts within seconds;
    // its passband reaches far beyond the test bursts' content.
    state_ = src_new(SRC_SINC_MEDIUM_QUALITY, 1, &error);
    if (state_ == nullptr) {
        std::fprintf(stderr, "libsamplerate: %s\n", src_strerror(error));
        std::abort();  // only out of memory gets here
    }
}

Resampler::~Resampler() { src_delete(state_); }

void Resampler::Pull(float *out, size_t frames)
{
    size_t produced = 0;
    while (produced < frames) {
        // The constructor marks the chunk as used up, so the first Pull fetches input before
        // converting.
        if (input_used_ == input_.size()) {
            pull_(input_.data(), input_.size());
            input_used_ = 0;
        }
        // Zeroing leaves end_of_input at 0, which tells the converter that more input will follow.
        SRC_DATA data{};
        data.data_in = input_.data() + input_used_;
        data.input_frames = static_cast<long>(input_.size() - input_used_);
        data.data_out = out + produced;
        data.output_frames = static_cast<long>(frames - produced);
        data.src_ratio = ratio_;
        src_process(state_, &data);
        // One call may use part of the input or fill part of the output, so both positions advance
        // by what it reports.
        input_used_ += static_cast<size_t>(data.input_frames_used);
        produced += static_cast<size_t>(data.output_frames_gen);
    }
}

} // namespace admtool
