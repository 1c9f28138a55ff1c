/*
 * Writes a test signal file and reports its burst peaks as JSON or a text table. The run works out
 * container and format, rejects a pair that does not go together, writes the signal and then
 * computes the peaks from the same signal and format. Both formatters take the options, the output
 * description, the signal and the peaks, and return finished text that goes to stdout in one
 * piece.
 */
#include <cstdio>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "audio/burst_peaks.h"
#include "audio/sound_file_writer.h"
#include "cli/exit_status.h"
#include "cli/signal_command.h"
#include "output/text_table.h"

namespace admtool {
namespace {

// Anything other than WAV or FLAC comes out as "raw", so a further container would need its own
// case here.
const char *ContainerName(Container container)
{
    return container == Container::kWav ? "wav" : container == Container::kFlac ? "flac" : "raw";
}

std::string BurstJson(const SignalCommandOptions &options, const OutputFile &output, const TestSignal &signal,
                      const std::vector<BurstPeak> &peaks)
{
    using json = nlohmann::ordered_json;
    // An explicit array, so that a signal without bursts prints [] where a default json value
    // would print null.
    json bursts = json::array();
    for (size_t i = 0; i < peaks.size(); ++i) {
        bursts.push_back({{"burst", i + 1},
                          {"peak_frame", peaks[i].frame},
                          {"peak_s", static_cast<double>(peaks[i].frame) / options.rate_hz},
                          {"peak", peaks[i].value}});
    }
    // The ordered json type keeps the keys in the order written here; the plain one would sort
    // them by name.
    const json out = {{"schema", 1},
                      {"file", output.path},
                      {"container", ContainerName(output.container)},
                      {"format", output.format->name},
                      {"rate_hz", options.rate_hz},
                      {"channels", options.channels},
                      {"length_frames", signal.LengthFrames()},
                      {"shape", options.signal.shape_name},
                      {"bursts", std::move(bursts)}};
    return out.dump(2) + "\n";
}

std::string BurstTable(const SignalCommandOptions &options, const OutputFile &output, const TestSignal &signal,
                       const std::vector<BurstPeak> &peaks)
{
    // The burst count is the number of peaks found. The length is in seconds, so 480000 frames at
    // 48000 Hz print as 10.000.
    std::string out = fmt::format("wrote {}: {} {}, {} Hz, {} channels, {} {} bursts, {:.3f} s\n", output.path,
                                  ContainerName(output.container), output.format->name, options.rate_hz, options.channels,
                                  peaks.size(), options.signal.shape_name,
                                  static_cast<double>(signal.LengthFrames()) / options.rate_hz);
    TextTable table({{"burst", Align::kRight}, {"peak_frame", Align::kRight}, {"peak_s", Align::kRight},
                     {"peak", Align::kRight}});
    for (size_t i = 0; i < peaks.size(); ++i) {
        // Numbers start at 1, as in the JSON, and the time is the frame over the rate: frame 12000
        // at 48000 Hz is 0.250000.
        table.AddRow({std::to_string(i + 1), std::to_string(peaks[i].frame),
                      fmt::format("{:.6f}", static_cast<double>(peaks[i].frame) / options.rate_hz),
                      std::to_string(peaks[i].value)});
    }
    return out + table.Render();
}

} // namespace

int RunSignal(SignalCommandOptions &options)
{
    // Comes before everything else, ahead of the reads of the schedule, the shape and the shape
    // name further down.
    options.signal.Finish();
    OutputFile output;
    output.path = options.path;
    output.container = options.container.empty() ? ContainerFromPath(options.path) : *ParseContainer(options.container);
    output.format = FindSampleFormat(options.format);
    output.channels = options.channels;
    // Tested before the writer is called, so a pair that cannot work ends as bad usage without a
    // file being started; a write that fails later has the other exit status.
    if (!ContainerHolds(output.container, *output.format)) {
        fmt::print(stderr, "signal: a {} file cannot hold format {}; use a raw file (--type raw)\n",
                   ContainerName(output.container), output.format->name);
        return kExitBadUsage;
    }
    const TestSignal signal(MakeBurstSchedule(options.signal.schedule), options.signal.shape, options.rate_hz);
    std::string error;
    if (!WriteTestSignal(output, signal, error)) {
        fmt::print(stderr, "signal: {}\n", error);
        return kExitFailed;
    }
    // Reached only after a successful write, so peaks are never listed for a file that could not
    // be finished.
    const std::vector<BurstPeak> peaks = FindBurstPeaks(signal, *output.format);
    const std::string text = options.json ? BurstJson(options, output, signal, peaks)
                                          : BurstTable(options, output, signal, peaks);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return kExitSuccess;
}

} // namespace admtool
