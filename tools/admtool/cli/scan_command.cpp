/*
 * Declares the scan subcommand and carries it out. Parsing fills a ScanOptions, with the optionals
 * left empty where the user gave nothing; RunScan then opens the file, checks its channels, rate
 * and buffer size, passes it through ScanFile and prints the bursts. The file's real layout is
 * known once it is open, so those checks sit between opening and scanning. Results are printed
 * before a cut or unreadable file is reported, so an error can follow a listing.
 */
#include "cli/scan_command.h"

#include <algorithm>

#include <fmt/format.h>

#include "audio/sound_file_reader.h"
#include "channel_limit.h"
#include "cli/print_results.h"
#include "cli/layout_options.h"
#include "output/json_schema.h"
#include "output/scan_output.h"
#include "rate_limit.h"
#include "sim/offline_scan.h"
#include "sim/stage_plan.h"

namespace admtool {
namespace {

// Used when --buffer is absent, and lowered to what the file's frame width allows: where at most
// 300 frames fit, the run takes 300.
constexpr int kDefaultBufferFrames = 480;

} // namespace

CLI::App *AddScanCommand(CLI::App &parent, ScanOptions &options)
{
    CLI::App *app = parent.add_subcommand(
        "scan", "Run a WAV, FLAC or raw file through a detector and list where it finds each burst's peak.");
    app->footer(std::string("Checks that a test signal will be detected with a given zero threshold. The file is\n"
                            "cut into host buffers and followed by enough silence for a last burst to be reported.\n"
                            "No burst found, or a file shorter than its header states, fails. ") +
                kExitStatusHelp);
    app->add_option("file", options.path, "The file; .wav and .flac through libsndfile, anything else raw")
        ->type_name("FILE")
        ->required();
    AddContainerOption(*app, options.container);
    app->add_option_function<int>(
           "--threshold", [&options](int level) { options.zero_threshold = level; },
           "Zero threshold: |sample| <= LEVEL in 16-bit steps is silence (default: unset, the library's 1)")
        ->type_name("LEVEL")
        ->check(CLI::Range(1, 32767));
    // The range checked here is the outer bound; RunScan checks again once the file's frame width
    // is known.
    app->add_option_function<int>(
           "--buffer", [&options](int frames) { options.buffer_frames = frames; },
           fmt::format("Frames per host buffer; the library takes at most {} bytes (default: {}, or as many as "
                       "fit when the file's frames are wider)",
                       kMaxBufferBytes, kDefaultBufferFrames))
        ->type_name("FRAMES")
        ->check(CLI::Range(1, kMaxBufferFrames));
    const std::string raw = "Raw files";
    AddSampleFormatOption(*app, "--format", options.format, "Sample format of a raw file")->group(raw);
    AddRateOption(*app, options.rate_hz, "Sample rate of a raw file in Hz")->group(raw);
    AddChannelsOption(*app, options.channels, "Channels of a raw file")->group(raw);
    app->add_flag("--json", options.json, fmt::format("Print the bursts as JSON (schema {})", kJsonSchema));
    return app;
}

Result<Outcome> RunScan(const ScanOptions &options)
{
    const Container container = options.container.value_or(ContainerFromPath(options.path));
    const RawLayout raw{options.format, options.rate_hz, options.channels};
    const auto opened = SoundFileReader::Open(options.path, container, raw);
    if (!opened) {
        return opened.error();
    }
    SoundFileReader &reader = **opened;
    // The --channels and --rate options were range-checked while parsing, but a file's header can
    // state other values, so the opened file is checked as well.
    if (reader.Channels() > kMaxChannels) {
        return InputError(fmt::format("{} has {} channels; scan takes files of 1 to {}", options.path,
                                      reader.Channels(), kMaxChannels));
    }
    if (!IsToolRate(reader.RateHz())) {
        return InputError(fmt::format("{} is at {} Hz; scan takes {} to {} Hz", options.path, reader.RateHz(),
                                      kMinRateHz, kMaxRateHz));
    }
    // The library's limit is in bytes, so the frames allowed depend on their width: a stereo s16
    // frame takes 4 bytes, a stereo s32 frame 8.
    const int most_frames = MaxBufferFrames(reader.Channels(), reader.Format().bytes);
    if (options.buffer_frames && *options.buffer_frames > most_frames) {
        return UsageError(fmt::format("--buffer {}: at {} channels of {} ({} bytes per frame) the library takes at "
                                      "most {} frames",
                                      *options.buffer_frames, reader.Channels(), reader.Format().name,
                                      static_cast<size_t>(reader.Channels()) * reader.Format().bytes, most_frames));
    }
    // Too large a size given by the user was refused above, whereas the default is lowered to fit.
    const int buffer_frames = options.buffer_frames.value_or(std::min(kDefaultBufferFrames, most_frames));
    const ScanResult result = ScanFile(reader, buffer_frames, options.zero_threshold);
    // An unset threshold is listed as 1, the library's own value, while ScanFile gets the empty
    // optional.
    const ScanFacts facts{options.path,           NameOf(ContainerNames(), container),
                          reader.FileFormat(),    reader.Format().name,
                          reader.RateHz(),        reader.Channels(),
                          buffer_frames,          options.zero_threshold.value_or(1),
                          reader.DeclaredFrames()};
    if (Status printed = PrintResults(options.json ? ScanJson(facts, result) : ScanTable(facts, result)); !printed) {
        return printed.error();
    }
    // Without a declared length this check is skipped. With 48000 frames declared and 30000 read,
    // the run fails after its listing. It comes before the read error, so a file with both is
    // reported as cut short.
    const std::optional<uint64_t> declared = reader.DeclaredFrames();
    if (declared && static_cast<uint64_t>(result.frames) < *declared) {
        return InputError(fmt::format("{} holds {} of the {} frames its header states: the file is cut short; the "
                                      "bursts above are those in the frames present",
                                      options.path, result.frames, *declared));
    }
    if (!reader.ReadError().empty()) {
        return InputError(fmt::format("cannot read {}: {}", options.path, reader.ReadError()));
    }
    // Even a file read to its end fails the run when no burst was found or the library reported an
    // error.
    return result.bursts.empty() || !result.library_errors.empty() ? Outcome::kFailed : Outcome::kPassed;
}

} // namespace admtool
