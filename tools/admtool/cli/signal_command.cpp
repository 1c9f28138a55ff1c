/*
 * Declares the signal subcommand and writes the test file it describes. RunSignal first refuses a
 * tone too high for the rate, a container that cannot hold the format and a file too large without
 * --force, all before WriteTestSignal is called. The burst table is then worked out from the same
 * TestSignal and printed last, so a failed write leaves standard output without a table. Progress
 * goes to standard error, which keeps it out of the results.
 */
#include "cli/signal_command.h"

#include <unistd.h>

#include <cstdio>

#include <fmt/format.h>

#include "audio/burst_peaks.h"
#include "audio/shape_names.h"
#include "audio/sound_file_writer.h"
#include "cli/layout_options.h"
#include "cli/print_results.h"
#include "output/json_schema.h"
#include "output/signal_output.h"

namespace admtool {
namespace {

// Files this large get a progress line on a terminal.
constexpr uint64_t kProgressFromBytes = uint64_t{64} << 20;

// Decimal gigabytes with the exact count beside them, unlike the GiB of the limit: 5000000000
// gives "5.0 GB (5000000000 bytes)".
std::string SizeText(uint64_t bytes) { return fmt::format("{:.1f} GB ({} bytes)", static_cast<double>(bytes) / 1e9, bytes); }

} // namespace

CLI::App *AddSignalCommand(CLI::App &parent, SignalCommandOptions &options)
{
    CLI::App *app = parent.add_subcommand("signal", "Write a test signal file: bursts at a period in silence.");
    app->footer(fmt::format("Prints where each burst's peak lies, as the detector will see it. A WAV past 4 GiB is "
                            "written as RF64;\nfiles past {} GiB are refused without --force. {}",
                            kLargestUnforcedFileBytes >> 30, kExitStatusHelp));
    app->add_option("file", options.path, "Output file; .wav and .flac through libsndfile, anything else raw")
        ->type_name("FILE")
        ->required();
    AddContainerOption(*app, options.container);
    AddSampleFormatOption(*app, "--format", options.format,
                          "Sample format; WAV holds s16, u8, s24, s32, f32, FLAC s16, s24, raw all");
    AddRateOption(*app, options.rate_hz, "Sample rate in Hz");
    AddChannelsOption(*app, options.channels, "Channels, each holding the same signal");
    app->add_flag("--force", options.force,
                  fmt::format("Write files larger than {} GiB too", kLargestUnforcedFileBytes >> 30));
    app->add_flag("--no-progress", options.no_progress,
                  "No progress line for large files (there is none when stderr is no terminal)");
    app->add_flag("--json", options.json, fmt::format("Print the burst table as JSON (schema {})", kJsonSchema));
    AddTestSignalOptions(*app, options.signal);
    return app;
}

Result<Outcome> RunSignal(const SignalCommandOptions &options)
{
    OutputFile output;
    output.path = options.path;
    output.container = options.container.value_or(ContainerFromPath(options.path));
    output.format = options.format;
    output.channels = options.channels;
    // At or above half the rate a sine is silence or another, lower tone.
    if (options.signal.shape.shape == vemo_signal::Shape::kTone &&
        options.signal.shape.tone_hz * 2.0 >= options.rate_hz) {
        // Equality is refused too: at 48000 Hz a 24000 Hz tone fails and one of 23999 Hz passes.
        // The check needs two options together, so it waits until both are parsed.
        return UsageError(fmt::format("--frequency {}: a tone needs a rate above twice its frequency, more than "
                                      "--rate {}",
                                      options.signal.shape.tone_hz, options.rate_hz));
    }
    if (!ContainerHolds(output.container, *output.format)) {
        return UsageError(fmt::format("a {} file cannot hold format {}; use a raw file (--type raw)",
                                      NameOf(ContainerNames(), output.container), output.format->name));
    }
    const vemo_signal::TestSignal signal(vemo_signal::MakeBurstSchedule(options.signal.schedule), options.signal.shape,
                                         options.rate_hz);
    // Worked out from the length in frames, before there is a file to measure. A size exactly at
    // the limit needs no --force.
    const uint64_t bytes = SampleBytes(output, signal.LengthFrames());
    if (bytes > kLargestUnforcedFileBytes && !options.force) {
        return UsageError(fmt::format("{} would hold {} of samples, more than {} GiB; give --force to write it",
                                      output.path, SizeText(bytes), kLargestUnforcedFileBytes >> 30));
    }
    // Left empty, this stands for no progress line, and the code after the write tests it for
    // that.
    WriteProgress progress;
    if (!options.no_progress && bytes >= kProgressFromBytes && isatty(STDERR_FILENO) != 0) {
        progress = [&signal](int64_t frames) {
            // The carriage return redraws the same line. 120000 of 480000 frames gives 25%; the
            // floor of 1 prevents a division by zero for a signal without frames.
            fmt::print(stderr, "\rsignal: {:3}% written", frames * 100 / std::max<int64_t>(1, signal.LengthFrames()));
        };
    }
    const Status written = WriteTestSignal(output, signal, progress);
    // The closing call, at the full length, is made after a successful write alone. The newline is
    // printed either way, so that an error message does not land on the progress line.
    if (progress) {
        if (written) {
            progress(signal.LengthFrames());
        }
        fmt::print(stderr, "\n");
    }
    if (!written) {
        return written.error();
    }
    // Calculated from the signal and the sample format, not read back from the file.
    const std::vector<BurstPeak> peaks = FindBurstPeaks(signal, *output.format);
    const SignalFacts facts{output.path,        NameOf(ContainerNames(), output.container),
                            output.format->name, options.rate_hz,
                            options.channels,    signal.LengthFrames(),
                            NameOf(ShapeNames(), options.signal.shape.shape)};
    // A table that cannot be printed fails the run, although the file has been written by then and
    // stays in place.
    if (Status printed = PrintResults(options.json ? SignalJson(facts, peaks) : SignalTable(facts, peaks)); !printed) {
        return printed.error();
    }
    return Outcome::kPassed;
}

} // namespace admtool
