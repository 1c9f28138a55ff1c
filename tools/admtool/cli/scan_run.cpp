/*
 * Formats a scan's bursts as JSON or a text table and runs the scan that yields them. The run
 * opens the file, refuses a buffer that would exceed the library's byte limit, scans, then hands
 * the options, reader and result to one of the two formatters. Errors before the scan go to
 * stderr, results to stdout, and the exit status tells bad usage from a failed run.
 */
#include <cmath>
#include <cstdio>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "audio/sound_file_reader.h"
#include "cli/exit_status.h"
#include "cli/scan_command.h"
#include "output/text_table.h"
#include "sim/offline_scan.h"
#include "sim/stage_plan.h"

namespace admtool {
namespace {

// Level relative to a 16-bit full scale of 32768: a peak of 16384 gives 20 * log10(0.5), about
// -6.02. Zero has no logarithm, so it and negative values give minus infinity, which the table
// prints as -inf.
double PeakDbfs(int16_t peak) { return peak > 0 ? 20.0 * std::log10(peak / 32768.0) : -INFINITY; }

std::string ScanJson(const ScanOptions &options, const SoundFileReader &reader, const ScanResult &result)
{
    using json = nlohmann::ordered_json;
    // Made an array explicitly, since a default json value is null: a scan without bursts then
    // prints [] and readers can loop over it.
    json bursts = json::array();
    for (size_t i = 0; i < result.bursts.size(); ++i) {
        const ScannedBurst &b = result.bursts[i];
        // Bursts are numbered from 1. The cast keeps the division from dropping the fraction:
        // frame 72000 at 48000 Hz is 1.5 s, not 1.
        bursts.push_back({{"burst", i + 1},
                          {"peak_frame", b.file_frame},
                          {"peak_s", static_cast<double>(b.file_frame) / reader.RateHz()},
                          {"buffer", b.buffer},
                          {"frame_in_buffer", b.frame_in_buffer},
                          {"peak", b.peak},
                          {"reported", b.reported}});
    }
    const json out = {{"schema", 1},
                      {"file", options.path},
                      {"rate_hz", reader.RateHz()},
                      {"channels", reader.Channels()},
                      {"format", reader.Format().name},
                      {"buffer_frames", options.buffer_frames},
                      {"zero_threshold", std::max(1, options.zero_threshold)},
                      {"buffers", result.buffers},
                      {"library_errors", result.library_errors},
                      {"bursts", std::move(bursts)}};
    return out.dump(2) + "\n";
}

std::string ScanTable(const ScanOptions &options, const SoundFileReader &reader, const ScanResult &result)
{
    std::string out = fmt::format("scan {}: {} Hz, {} channels, read as {}, {} buffers of {} frames, zero threshold {}\n",
                                  options.path, reader.RateHz(), reader.Channels(), reader.Format().name,
                                  result.buffers, options.buffer_frames, std::max(1, options.zero_threshold));
    // Library errors come ahead of the bursts and of the early return below, so they show even
    // when nothing was detected.
    for (const auto &error : result.library_errors) {
        out += "library error: " + error + "\n";
    }
    if (result.bursts.empty()) {
        return out + "no detection\n";
    }
    TextTable table({{"burst", Align::kRight},
                     {"peak_frame", Align::kRight},
                     {"peak_s", Align::kRight},
                     {"buffer", Align::kRight},
                     {"frame_in_buffer", Align::kRight},
                     {"peak", Align::kRight},
                     {"peak_dbfs", Align::kRight},
                     {"reported", Align::kLeft}});
    for (size_t i = 0; i < result.bursts.size(); ++i) {
        const ScannedBurst &b = result.bursts[i];
        // Six decimals tell neighbouring frames apart: at 48000 Hz one frame lasts about 0.000021
        // s.
        table.AddRow({std::to_string(i + 1), std::to_string(b.file_frame),
                      fmt::format("{:.6f}", static_cast<double>(b.file_frame) / reader.RateHz()),
                      std::to_string(b.buffer), std::to_string(b.frame_in_buffer), std::to_string(b.peak),
                      fmt::format("{:.2f}", PeakDbfs(b.peak)), b.reported});
    }
    return out + table.Render();
}

} // namespace

int RunScan(const ScanOptions &options)
{
    const Container container = options.container.empty() ? ContainerFromPath(options.path) : *ParseContainer(options.container);
    const RawLayout raw{FindSampleFormat(options.format), options.rate_hz, options.channels};
    std::string error;
    const auto reader = SoundFileReader::Open(options.path, container, raw, error);
    if (!reader) {
        fmt::print(stderr, "scan: {}\n", error);
        return kExitFailed;
    }
    // Bytes of one frame over all channels: 2 channels of a 2-byte format make 4. The cast keeps
    // this and the product below in size_t.
    const size_t frame_bytes = reader->Format().bytes * static_cast<size_t>(reader->Channels());
    if (frame_bytes * static_cast<size_t>(options.buffer_frames) > static_cast<size_t>(kMaxBufferBytes)) {
        // The division rounds down, to whole frames that fit. It cannot divide by zero, because a
        // zero frame size would not have passed the test above.
        fmt::print(stderr, "scan: --buffer {}: at {} bytes per frame the library takes at most {} frames\n",
                   options.buffer_frames, frame_bytes, kMaxBufferBytes / frame_bytes);
        return kExitBadUsage;
    }
    const ScanResult result = ScanFile(*reader, options.buffer_frames, options.zero_threshold);
    const std::string text = options.json ? ScanJson(options, *reader, result) : ScanTable(options, *reader, result);
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Finding a burst is not enough for success: one library error fails the run, even with the
    // bursts listed.
    return result.bursts.empty() || !result.library_errors.empty() ? kExitFailed : kExitSuccess;
}

} // namespace admtool
